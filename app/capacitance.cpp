// Menu choice 2: the capacitance that has a given reactance at a given
// frequency, in picofarads, microfarads or farads.

#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "console/number_display.h"
#include "console/numeric.h"
#include "console/text_screen.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view title = "               FIND CAPACITANCE               "sv;
constexpr std::string_view result_label = "         Capacitance=                         "sv;
static_assert(title.size() == 46 && result_label.size() == 46 && result_label.find('=') == 20);

constexpr PlacedText reactance_label[] = {
    {7, "                                              "sv},
    {8, " Capacitive Reactance (in ohms)=              "sv},
    {9, "                                              "sv},
};

const Field reactance_field{
    .label_lines = reactance_label,
    .field_row = 8,
    .box_column = 51,
    .box_width = 10,
    .negative_message = " Must be a positive value.                  "sv,
    .negative_prompt = " Press <ENTER> to try agian."sv,
    .zero_message = " Can't be 0.                                "sv,
    .zero_prompt = " Press <ENTER> to try agian."sv,
};

// The picofarad limit is 9E-9 (9000 pF), not 1E-9; the multipliers are
// exact Doubles.
constexpr ResultRow capacitance_table[] = {
    {LimitTest::at_most, 9E-9f, 1E12, "pf "sv},
    {LimitTest::at_most, 0.01f, 1E6, "uf "sv},
    {LimitTest::always, 0.0f, 1.0f, "farads "sv},
};

constexpr int result_column = 40;

}  // namespace

void find_capacitance() {
    constexpr console::Single one_over_two_pi = 0.159f;
    draw_calculator_frame(title);
    const std::optional<console::Single> reactance = enter_field(reactance_field);
    if (!reactance) {
        return;
    }
    const std::optional<console::Single> frequency = enter_field(frequency_field);
    if (!frequency) {
        return;
    }
    const console::Single capacitance = console::to_single(
        console::divide(one_over_two_pi, console::multiply(*reactance, *frequency)));
    show_result_area(result_label);
    const ResultRow& row = first_row_that_holds(capacitance_table, capacitance);
    console::locate(13, result_column);
    console::print_number(shown_value(row, capacitance));
    console::print_line(row.unit);
    finish_calculator();
}

}  // namespace app
