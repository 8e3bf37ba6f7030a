// The main loop, the main menu and the invalid-choice notice.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <string_view>
#include <utility>

#include "app/calculations.h"
#include "app/screens/calculator_frame.h"
#include "app/screens/screens.h"
#include "app/screens/module_values.h"
#include "app/screens/screen_writes.h"
#include "console/line_input.h"
#include "numbers/numeric.h"
#include "console/program.h"
#include "console/screen_table.h"
#include "console/console.h"
#include "numbers/text_to_number.h"

namespace app {

namespace {

using namespace std::string_view_literals;
using namespace console::steps;

// Every module value back to empty or 0; nothing on the screen changes.
void reset_program_state(ModuleValues& values) { values = ModuleValues{}; }

void end_this_program(console::Console& console) {
    console.clear_screen();
    console::end_program(console);
}

constexpr bool on_menu(const Calculation& calculation) { return calculation.menu_code != 0; }

// The screens of each row of the table that is on the menu, null for one
// that only the command line makes.
template <std::size_t index>
constexpr const CalculatorScreens* screens_at() {
    if constexpr (on_menu(calculations[index])) {
        return &RecordedCalculator<index>::screens;
    } else {
        return nullptr;
    }
}

template <std::size_t... index>
constexpr std::array<const CalculatorScreens*, sizeof...(index)> screens_of(std::index_sequence<index...> /*rows*/) {
    return {screens_at<index>()...};
}

constexpr auto calculator_screens = screens_of(std::make_index_sequence<calculations.size()>());

constexpr auto menu_calculations = static_cast<std::size_t>(std::ranges::count_if(calculations, on_menu));
constexpr numbers::Double end_choice = menu_calculations + 1;

constexpr std::string_view status_line =
    "                 Make a selection from the MAIN MENU then <ENTER>.              "sv;
constexpr std::string_view menu_title = "               MAIN MENU              "sv;
constexpr std::string_view panel_blank = "                                        "sv;

// One line for each calculation on the menu, in the order of their codes,
// then the end and the selection, every other row from row 9.
constexpr std::array<PlacedText, menu_calculations + 2> menu_lines = [] {
    std::array<PlacedText, menu_calculations + 2> lines{};
    std::size_t next = 0;
    int row = 9;
    for (const Calculation& calculation : calculations) {
        if (on_menu(calculation)) {
            lines[next++] = {row, calculation.screen.menu_line};
            row += 2;
        }
    }
    lines[next++] = {row, "   (5) End this program.                "sv};
    lines[next] = {row + 2, "       Selection is                     "sv};
    return lines;
}();

// The codes on the menu are 1, 2, ... in the table's order, each line shows
// its own, and the selection is on the entry box's row.
static_assert([] {
    numbers::Double code = 0;
    for (const Calculation& calculation : calculations) {
        if (on_menu(calculation) && calculation.menu_code != ++code) {
            return false;
        }
    }
    char digit = '1';
    for (std::size_t i = 0; i + 1 < menu_lines.size(); ++i) {
        if (menu_lines[i].text.size() != 40 || menu_lines[i].text[4] != digit++) {
            return false;
        }
    }
    return menu_lines.back().row == 19;
}());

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

bool is_code(numbers::Double choice, numbers::Double code) {
    return numbers::compare(choice, code) == std::partial_ordering::equivalent;
}

void show_invalid_choice(console::Console& console) {
    console.draw(invalid_choice_notice);
    console::read_field(console, notice_prompt);
}

void run_menu_choice(console::Console& console, numbers::Double choice) {
    for (const CalculatorScreens* screens : calculator_screens) {
        if (screens != nullptr && is_code(choice, screens->calculation.menu_code)) {
            run_calculator(console, *screens);
            return;
        }
    }
    if (is_code(choice, end_choice)) {
        end_this_program(console);
        return;
    }
    show_invalid_choice(console);
}

void show_main_menu(console::Console& console, ModuleValues& values) {
    console.draw(main_menu);
    values.menu_choice_text = console::read_field(console, "");
}

}  // namespace

void run_main_loop(console::Console& console, ModuleValues& values) {
    for (;;) {
        reset_program_state(values);
        show_main_menu(console, values);
        values.menu_choice = numbers::text_to_number(values.menu_choice_text);
        run_menu_choice(console, values.menu_choice);
    }
}

}  // namespace app
