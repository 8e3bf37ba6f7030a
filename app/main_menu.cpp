// The main loop, the main menu and the invalid-choice notice.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/module_values.h"
#include "app/screen_writes.h"
#include "console/program.h"
#include "console/line_input.h"
#include "console/numeric.h"
#include "console/text_screen.h"
#include "console/text_to_number.h"

namespace app {

ModuleValues& module_values() {
    static ModuleValues values;
    return values;
}

namespace {

using namespace std::string_view_literals;

// Every module value back to empty or 0; nothing on the screen changes.
void reset_program_state() { module_values() = ModuleValues{}; }

void end_this_program() {
    console::clear_screen();
    console::end_program();
}

// Tried in order; a row matches only when the choice equals its code exactly.
struct MenuRow {
    console::Double code;
    void (*run)();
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
constexpr std::string_view shadow_bottom = panel_blank;

constexpr PlacedText menu_lines[] = {
    {9, "   (1) Capacitive Reactance.            "sv},
    {11, "   (2) Capacitance from reactance.      "sv},
    {13, "   (3) Inductive Reactance.             "sv},
    {15, "   (4) Inductance from reactance.       "sv},
    {17, "   (5) End this program.                "sv},
    {19, "       Selection is                     "sv},
};

static_assert(status_line.size() == 80);
static_assert(menu_title.size() == 38 && panel_blank.size() == 40);

// The rule runs to column 59; the right corners replace its last piece.
void draw_title_frame() {
    draw_frame_edge(5, 20, 59, 39, double_top_left, double_top_right);
    draw_frame_sides(6, 20, 59);
    print_at(6, 21, menu_title);
    draw_frame_edge(7, 20, 59, 39, double_bottom_left, double_bottom_right);
}

void draw_panel_and_shadow() {
    console::set_colour(0, 7);
    for (int row = 8; row <= 20; row += 2) {
        print_at(row, 20, panel_blank);
    }
    console::set_colour(0, 0);
    for (int row = 6; row <= 20; ++row) {
        print_at(row, 60, "  "sv);
    }
    print_at(21, 22, shadow_bottom);
    console::set_colour(0, 7);
    for (const PlacedText& line : menu_lines) {
        print_at(line.row, 20, line.text);
    }
}

bool is_code(console::Double choice, console::Double code) {
    return console::compare(choice, code) == std::partial_ordering::equivalent;
}

void show_invalid_choice() {
    console::set_colour(15);
    console::clear_screen();
    console::beep();
    print_at(11, 17, "You must select 1 to 5 from the MAIN MENU"sv);
    console::locate(13, 18);
    console::read_field("Press <ENTER> to return to the MAIN MENU.");
}

void run_menu_choice(console::Double choice) {
    for (const MenuRow& row : menu_table) {
        if (is_code(choice, row.code)) {
            row.run();
            return;
        }
    }
    show_invalid_choice();
}

void show_main_menu() {
    console::set_colour(0, 3);
    console::clear_screen();
    console::set_colour(15, 1);
    print_at(2, 1, header_row);
    // The line end on row 25 scrolls rows 1 to 24 up one; everything drawn
    // from here on lands where it is drawn.
    print_at(25, 1, status_line);
    console::set_colour(14, 9);
    draw_title_frame();
    draw_panel_and_shadow();
    console::set_colour(15, 1);
    print_at(19, 40, "   "sv);
    console::locate(19, 41);
    module_values().menu_choice_text = console::read_field("");
}

}  // namespace

void run_main_loop() {
    for (;;) {
        reset_program_state();
        show_main_menu();
        ModuleValues& values = module_values();
        values.menu_choice = console::text_to_number(values.menu_choice_text);
        run_menu_choice(values.menu_choice);
    }
}

}  // namespace app
