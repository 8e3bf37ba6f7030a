// Program entry after the console is set up: the title screen, shown once,
// then the main loop.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/module_values.h"
#include "app/screen_writes.h"
#include "console/line_input.h"
#include "console/text_screen.h"

namespace app {
namespace {

using namespace std::string_view_literals;

// Paints the opening screen with direct console calls, reads one line and then enters the main
// loop. The drawing helpers here set no colour themselves, so each relies on the colour its caller
// has just put in force.
constexpr std::string_view banner_row =
    "                                      ZOLB                                      "sv;
constexpr std::string_view name_line = "                VELMORAX                 "sv;
constexpr std::string_view subtitle_line = "     AC-circuit reactance calculator     "sv;
constexpr std::string_view status_line =
    "                            Press <ENTER> to continue.                          "sv;

constexpr PlacedText description[] = {
    {12, "    This program computes capacitive, or "sv},
    {13, " inductive reactance provided frequency  "sv},
    {14, " and inductance/capacitance is known.    "sv},
    {15, " It will also find, inductance or        "sv},
    {16, " capacitance as the unknown value.       "sv},
};

static_assert(banner_row.size() == 80 && banner_row.find("ZOLB") == 38);
// Printed from column 21, 41 characters end in column 61, just inside the frame's right side at
// 62. The frame is drawn later, so a wider text would lose a character to it.
static_assert(name_line.size() == 41 && name_line.find("VELMORAX") == 16);
static_assert(subtitle_line.size() == 41);
static_assert(status_line.size() == 80 && status_line.find('P') == 28);

void draw_upper_frame() {
    draw_frame_edge(5, 20, 62, 41, double_top_left, double_top_right);
    draw_frame_sides(6, 20, 62);
    draw_frame_sides(7, 20, 62);
    draw_frame_edge(8, 20, 62, 41, double_bottom_left, double_bottom_right);
}

// Its bottom edge is drawn corners first.
void draw_lower_frame() {
    draw_frame_edge(11, 20, 62, 41, double_top_left, double_top_right);
    for (int row = 12; row <= 16; ++row) {
        draw_frame_sides(row, 20, 62);
    }
    print_char_at(17, 20, double_bottom_left);
    print_char_at(17, 62, double_bottom_right);
    // The rule covers columns 21 to 61, so printing it last leaves the corners at 20 and 62 in
    // place.
    print_at(17, 21, double_rule_of(41));
}

void draw_shadows() {
    for (int row = 6; row <= 8; ++row) {
        print_at(row, 63, "  "sv);
    }
    print_at(9, 22, std::string(43, ' '));
    // Rows 12 to 18 sit one below the frame's own rows 11 to 17, which gives the shadow its
    // downward offset.
    for (int row = 12; row <= 18; ++row) {
        print_at(row, 63, "  "sv);
    }
    print_at(18, 22, std::string(43, ' '));
}

void show_title_screen() {
    console::clear_screen();
    console::set_colour(1, 3);
    console::clear_screen();
    console::set_colour(15, 1);
    print_at(2, 1, banner_row);
    print_at(6, 21, name_line);
    print_at(7, 21, subtitle_line);
    console::set_colour(14, 9);
    draw_upper_frame();
    draw_lower_frame();
    // Black on black turns the printed blanks into solid shadow; the next colour call restores a
    // readable pair for the description and the status line.
    console::set_colour(0, 0);
    draw_shadows();
    console::set_colour(15, 1);
    for (const PlacedText& line : description) {
        print_at(line.row, 21, line.text);
    }
    // Row 25 does not scroll, but its line end scrolls rows 1 to 24 up one:
    // everything above is seen one row higher than drawn.
    print_at(25, 1, status_line);
    // The prompt ends in column 54, so typing starts right after it. This has to follow the status
    // line, whose printing moves the cursor.
    console::locate(25, 55);
    module_values().title_reply = console::read_field("");
}

}  // namespace

void run_velmorax() {
    show_title_screen();
    run_main_loop();
}

}  // namespace app
