// Menu choice 3: inductive reactance from an inductance and a frequency,
// shown like the capacitive reactance.

#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "numbers/numeric.h"
#include "console/screen_table.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr auto inductance_panel = first_field_panel(" Inductance (in henerys)=                     "sv, 44, 14);

constexpr Field inductance_field{console::recorded_screen<inductance_panel>, typed_value, first_field_refusals};

// Empty when the user asks for the menu instead of typing a value; enter_field repeats the entry
// until the value passes first_field_refusals.
std::optional<numbers::Single> enter_inductance(console::Console& console) {
    return enter_field(console, inductance_field);
}

// Multiplied in this order: (frequency x inductance) x 2 pi.
numbers::Extended reactance_from(numbers::Single inductance, numbers::Single frequency) {
    // Two pi to five significant digits, the same constant the inductance calculation divides by:
    // 1 henry at 1000 hertz gives 6283.2 ohms, not 6283.19.
    constexpr numbers::Single two_pi = 6.2832f;
    // Floating-point products are rounded at each step, so another grouping can change the last
    // digits of the answer.
    return numbers::multiply(numbers::multiply(frequency, inductance), two_pi);
}

constexpr std::string_view title = "           FIND INDUCTIVE REACTANCE           "sv;
constexpr std::string_view result_label = "         Reactance=                           "sv;
// A title or label edited so that it no longer passes this check stops the build.
static_assert(fits_the_panel(title, result_label));

constexpr auto frame = calculator_frame(title);
constexpr auto result_area = result_area_steps(result_label);

constexpr Calculator inductive_reactance{
    .frame = console::recorded_screen<frame>,
    .enter_first_value = enter_inductance,
    .formula = reactance_from,
    .result_area = console::recorded_screen<result_area>,
    .result = reactance_result,
};

}  // namespace

void find_inductive_reactance(console::Console& console) { run_calculator(console, inductive_reactance); }

// The calculator itself is local to this file, being in the unnamed namespace; other files reach
// it through this reference.
const Calculator& inductive_reactance_calculator = inductive_reactance;

}  // namespace app
