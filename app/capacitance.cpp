// Menu choice 2: the capacitance that has a given reactance at a given
// frequency, in picofarads, microfarads or farads.

#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "numbers/numeric.h"
#include "console/screen_table.h"

namespace app {
namespace {

using namespace std::string_view_literals;

// Describes the capacitance calculator as constant data and hands it to run_calculator. The table
// joins the recorded screen steps to two functions, one that enters the reactance and one that
// turns it and the frequency into farads, and to the rows that choose the displayed unit.
constexpr auto reactance_panel = first_field_panel(" Capacitive Reactance (in ohms)=              "sv, 51, 10);

constexpr Field reactance_field{console::recorded_screen<reactance_panel>, typed_value, first_field_refusals};

// Binds the field, so that the table's entry function needs only the console.
std::optional<numbers::Single> enter_reactance(console::Console& console) {
    return enter_field(console, reactance_field);
}

numbers::Extended capacitance_from(numbers::Single reactance, numbers::Single frequency) {
    constexpr numbers::Single one_over_two_pi = 0.159f;
    return numbers::divide(one_over_two_pi, numbers::multiply(reactance, frequency));
}

// The picofarad limit is 9E-9 (9000 pF), not 1E-9; the multipliers are
// exact Doubles.
constexpr ResultRow capacitance_rows[] = {
    {LimitTest::at_most, 9E-9f, 1E12, "pf "sv},
    {LimitTest::at_most, 0.01f, 1E6, "uf "sv},
    {LimitTest::always, 0.0f, 1.0f, "farads "sv},
};

constexpr ResultTable capacitance_result{capacitance_rows};

constexpr std::string_view title = "               FIND CAPACITANCE               "sv;
constexpr std::string_view result_label = "         Capacitance=                         "sv;
static_assert(fits_the_panel(title, result_label));

constexpr auto frame = calculator_frame(title);
constexpr auto result_area = result_area_steps(result_label);

constexpr Calculator capacitance{
    .frame = console::recorded_screen<frame>,
    .enter_first_value = enter_reactance,
    .formula = capacitance_from,
    .result_area = console::recorded_screen<result_area>,
    .result = capacitance_result,
};

}  // namespace

void find_capacitance(console::Console& console) { run_calculator(console, capacitance); }

// The table has internal linkage; this reference lets other code use the same formula and rows as
// the screen.
const Calculator& capacitance_calculator = capacitance;

}  // namespace app
