// Program entry after the console is set up: the title screen, shown once,
// then the main loop.

#include <array>
#include <string_view>

#include "app/screens/screens.h"
#include "app/screens/module_values.h"
#include "app/screens/screen_writes.h"
#include "console/console.h"
#include "console/line_input.h"
#include "console/screen_table.h"

namespace app {
namespace {

using namespace std::string_view_literals;
using namespace console::steps;

// Builds the opening screen at compile time as one table of drawing steps, plays it, waits for a
// line of input and then hands control to the main loop. The texts, frames and shadows are
// separate pieces joined in a fixed order, because a colour step governs the writes that follow
// it. The reply goes into the same module values that the main loop then works on.
constexpr std::string_view banner_row =
    "                                      ZOLB                                      "sv;
constexpr std::string_view name_line = "                VELMORAX                 "sv;
constexpr std::string_view subtitle_line = "     AC-circuit reactance calculator     "sv;
constexpr std::string_view status_line =
    "                            Press <ENTER> to continue.                          "sv;

// Each text is 41 characters and is placed at column 21, so it fills columns 21 to 61, between the
// frame sides at 20 and 62. The frame is drawn first, so a longer line would overwrite its right
// side.
constexpr std::array<PlacedText, 5> description{{
    {12, "    This program computes capacitive, or "sv},
    {13, " inductive reactance provided frequency  "sv},
    {14, " and inductance/capacitance is known.    "sv},
    {15, " It will also find, inductance or        "sv},
    {16, " capacitance as the unknown value.       "sv},
}};

static_assert(banner_row.size() == 80 && banner_row.find("ZOLB") == 38);
static_assert(name_line.size() == 41 && name_line.find("VELMORAX") == 16);
static_assert(subtitle_line.size() == 41);
// The P at index 28 lands in column 29, so the 26-character prompt ends in column 54 and the
// cursor, put at column 55, sits right after it.
static_assert(status_line.size() == 80 && status_line.find('P') == 28);

constexpr auto upper_frame = console::steps_of(frame_edge(5, 20, 62, 41, double_top_left, double_top_right),
                                               frame_sides(6, 20, 62), frame_sides(7, 20, 62),
                                               frame_edge(8, 20, 62, 41, double_bottom_left, double_bottom_right));

// Its bottom edge is drawn corners first.
constexpr auto lower_frame = console::steps_of(
    frame_edge(11, 20, 62, 41, double_top_left, double_top_right), frame_sides(12, 20, 62), frame_sides(13, 20, 62),
    frame_sides(14, 20, 62), frame_sides(15, 20, 62), frame_sides(16, 20, 62),
    std::array{line_at(17, 20, double_bottom_left), line_at(17, 62, double_bottom_right),
               line_at(17, 21, double_rule_of(41))});

// Blanks in black on black, one row down and two columns right of each frame: the upper frame ends
// at row 8, column 62, its shadow at row 9, column 64.
constexpr auto shadows = console::steps_of(lines_at(std::array{6, 7, 8}, 63, "  "sv),
                                           std::array{line_at(9, 22, blanks(43))},
                                           lines_at(std::array{12, 13, 14, 15, 16, 17, 18}, 63, "  "sv),
                                           std::array{line_at(18, 22, blanks(43))});

// The clear in the colours in force at start, then the cyan screen. Row 25
// does not scroll, but its line end scrolls rows 1 to 24 up one: everything
// above is seen one row higher than drawn.
constexpr auto title_steps = console::steps_of(
    std::array{clear(), colour(1, 3), clear(), colour(15, 1), line_at(2, 1, banner_row), line_at(6, 21, name_line),
               line_at(7, 21, subtitle_line), colour(14, 9)},
    upper_frame, lower_frame, std::array{colour(0, 0)}, shadows, std::array{colour(15, 1)},
    placed_at(description, 21), std::array{line_at(25, 1, status_line), locate(25, 55)});

constexpr const console::Screen& title_screen = console::recorded_screen<title_steps>;

void show_title_screen(console::Console& console, ModuleValues& values) {
    console.draw(title_screen);
    // The main loop empties this reply at the top of its first pass.
    values.title_reply = console::read_field(console, "");
}

}  // namespace

void run_velmorax(console::Console& console, ModuleValues& values) {
    show_title_screen(console, values);
    run_main_loop(console, values);
}

void run_velmorax(console::Console& console) {
    // The main loop does not return, so this local lives for the whole run.
    ModuleValues values;
    run_velmorax(console, values);
}

}  // namespace app
