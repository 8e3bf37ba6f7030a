// Menu choice 2: the capacitance that has a given reactance at a given
// frequency, in picofarads, microfarads or farads.

#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "console/numeric.h"
#include "console/text_screen.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr PlacedText reactance_label[] = {
    {7, blank_panel_line},
    {8, " Capacitive Reactance (in ohms)=              "sv},
    {9, blank_panel_line},
};

console::Extended capacitance_from(console::Single reactance, console::Single frequency) {
    constexpr console::Single one_over_two_pi = 0.159f;
    return console::divide(one_over_two_pi, console::multiply(reactance, frequency));
}

// The picofarad limit is 9E-9 (9000 pF), not 1E-9; the multipliers are
// exact Doubles.
constexpr ResultRow capacitance_rows[] = {
    {LimitTest::at_most, 9E-9f, 1E12, "pf "sv},
    {LimitTest::at_most, 0.01f, 1E6, "uf "sv},
    {LimitTest::always, 0.0f, 1.0f, "farads "sv},
};

constexpr ResultTable capacitance_result{capacitance_rows};

constexpr Calculator capacitance{
    .title = "               FIND CAPACITANCE               "sv,
    .first_field = first_field(reactance_label, 51, 10),
    .formula = capacitance_from,
    .result_label = "         Capacitance=                         "sv,
    .result_column = 40,
    .result = capacitance_result,
};
static_assert(fits_the_panel(capacitance));

}  // namespace

void find_capacitance() { run_calculator(capacitance); }

const Calculator& capacitance_calculator = capacitance;

}  // namespace app
