// The main loop, the main menu and the invalid-choice notice.

#include <array>
#include <compare>
#include <string_view>

#include "app/app.h"
#include "app/module_values.h"
#include "app/screen_writes.h"
#include "console/console.h"
#include "console/line_input.h"
#include "console/numeric.h"
#include "console/program.h"
#include "console/screen_table.h"
#include "console/text_to_number.h"

namespace app {

ModuleValues& module_values() {
    static ModuleValues values;
    return values;
}

namespace {

using namespace std::string_view_literals;
using namespace console::steps;

// Every module value back to empty or 0; nothing on the screen changes.
void reset_program_state() { module_values() = ModuleValues{}; }

void end_this_program(console::Console& console) {
    console.clear_screen();
    console::end_program(console);
}

// Tried in order; a row matches only when the choice equals its code exactly.
struct MenuRow {
    console::Double code;
    void (*run)(console::Console&);
};

constexpr std::array<MenuRow, 5> menu_table{{
    {1.0, find_capacitive_reactance},
    {2.0, find_capacitance},
    {3.0, find_inductive_reactance},
    {4.0, find_inductance},
    {5.0, end_this_program},
}};

constexpr std::string_view status_line =
    "                 Make a selection from the MAIN MENU then <ENTER>.              "sv;
constexpr std::string_view menu_title = "               MAIN MENU              "sv;
constexpr std::string_view panel_blank = "                                        "sv;

constexpr std::array<PlacedText, 6> menu_lines{{
    {9, "   (1) Capacitive Reactance.            "sv},
    {11, "   (2) Capacitance from reactance.      "sv},
    {13, "   (3) Inductive Reactance.             "sv},
    {15, "   (4) Inductance from reactance.       "sv},
    {17, "   (5) End this program.                "sv},
    {19, "       Selection is                     "sv},
}};

static_assert(status_line.size() == 80);
static_assert(menu_title.size() == 38 && panel_blank.size() == 40);

// The rule runs to column 59; the right corners replace its last piece.
constexpr auto title_frame = console::steps_of(frame_edge(5, 20, 59, 39, double_top_left, double_top_right),
                                               frame_sides(6, 20, 59), std::array{line_at(6, 21, menu_title)},
                                               frame_edge(7, 20, 59, 39, double_bottom_left, double_bottom_right));

// The even rows of the white panel, then the drop shadow.
constexpr auto panel_and_shadow = console::steps_of(
    std::array{colour(0, 7)}, lines_at(std::array{8, 10, 12, 14, 16, 18, 20}, 20, panel_blank),
    std::array{colour(0, 0)},
    lines_at(std::array{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 60, "  "sv),
    std::array{line_at(21, 22, panel_blank), colour(0, 7)}, placed_at(menu_lines, 20));

// A small blue entry box over columns 40 to 42; typing runs past it.
constexpr auto menu_steps =
    console::steps_of(screen_start(status_line), std::array{colour(14, 9)}, title_frame, panel_and_shadow,
                      std::array{colour(15, 1), line_at(19, 40, "   "sv), locate(19, 41)});

constexpr const console::Screen& main_menu = console::recorded_screen<menu_steps>;

// Only the foreground is set: the background stays as the menu left it.
constexpr std::array notice_steps{foreground(15), clear(), bell(),
                                  line_at(11, 17, "You must select 1 to 5 from the MAIN MENU"sv), locate(13, 18)};

constexpr const console::Screen& invalid_choice_notice = console::recorded_screen<notice_steps>;
constexpr console::Prompt notice_prompt{"Press <ENTER> to return to the MAIN MENU."sv};

bool is_code(console::Double choice, console::Double code) {
    return console::compare(choice, code) == std::partial_ordering::equivalent;
}

void show_invalid_choice(console::Console& console) {
    console.draw(invalid_choice_notice);
    console::read_field(console, notice_prompt);
}

void run_menu_choice(console::Console& console, console::Double choice) {
    for (const MenuRow& row : menu_table) {
        if (is_code(choice, row.code)) {
            row.run(console);
            return;
        }
    }
    show_invalid_choice(console);
}

void show_main_menu(console::Console& console) {
    console.draw(main_menu);
    module_values().menu_choice_text = console::read_field(console, "");
}

}  // namespace

void run_main_loop(console::Console& console) {
    for (;;) {
        reset_program_state();
        show_main_menu(console);
        ModuleValues& values = module_values();
        values.menu_choice = console::text_to_number(values.menu_choice_text);
        run_menu_choice(console, values.menu_choice);
    }
}

}  // namespace app
