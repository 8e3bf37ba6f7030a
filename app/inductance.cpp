// Menu choice 4: the inductance that has a given reactance at a given
// frequency, in microhenrys, millihenrys, henrys or kilohenrys.

#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "numbers/numeric.h"
#include "console/screen_table.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr auto reactance_panel = first_field_panel(" Inductive Reactance (in ohms)=               "sv, 50, 10);

constexpr Field reactance_field{console::recorded_screen<reactance_panel>, typed_value, first_field_refusals};

std::optional<numbers::Single> enter_reactance(console::Console& console) {
    return enter_field(console, reactance_field);
}

numbers::Extended inductance_from(numbers::Single reactance, numbers::Single frequency) {
    constexpr numbers::Single two_pi = 6.2832f;
    return numbers::divide(reactance, numbers::multiply(frequency, two_pi));
}

// The microhenry limit is 0.000999, not 0.001; above 1E8 henrys the value
// is shown unscaled again. 1E6 is an exact Double, the rest are Singles.
constexpr ResultRow inductance_rows[] = {
    {LimitTest::at_most, 0.000999f, 1E6, "uh "sv},
    {LimitTest::below, 1.0f, 1000.0f, "mh "sv},
    {LimitTest::at_most, 999.0f, 1.0f, "Henerys "sv},
    {LimitTest::at_most, 1E8f, 0.001f, "Kh "sv},
    {LimitTest::always, 0.0f, 1.0f, "Henerys "sv},
};

constexpr ResultTable inductance_result{inductance_rows};

constexpr std::string_view title = "                FIND INDUCTANCE               "sv;
constexpr std::string_view result_label = "         Inductance=                          "sv;
static_assert(fits_the_panel(title, result_label));

constexpr auto frame = calculator_frame(title);
constexpr auto result_area = result_area_steps(result_label);

constexpr Calculator inductance{
    .frame = console::recorded_screen<frame>,
    .enter_first_value = enter_reactance,
    .formula = inductance_from,
    .result_area = console::recorded_screen<result_area>,
    .result = inductance_result,
};

}  // namespace

void find_inductance(console::Console& console) { run_calculator(console, inductance); }

const Calculator& inductance_calculator = inductance;

}  // namespace app
