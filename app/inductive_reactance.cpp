// Menu choice 3: inductive reactance from an inductance and a frequency,
// shown like the capacitive reactance.

#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "console/numeric.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr PlacedText inductance_label[] = {
    {7, blank_panel_line},
    {8, " Inductance (in henerys)=                     "sv},
    {9, blank_panel_line},
};

// Multiplied in this order: (frequency x inductance) x 2 pi.
console::Extended reactance_from(console::Single inductance, console::Single frequency) {
    constexpr console::Single two_pi = 6.2832f;
    return console::multiply(console::multiply(frequency, inductance), two_pi);
}

constexpr Calculator inductive_reactance{
    .title = "           FIND INDUCTIVE REACTANCE           "sv,
    .first_field = first_field(inductance_label, 44, 14),
    .formula = reactance_from,
    .result_label = "         Reactance=                           "sv,
    .result_column = 38,
    .result = reactance_result,
};
static_assert(fits_the_panel(inductive_reactance));

}  // namespace

void find_inductive_reactance() { run_calculator(inductive_reactance); }

const Calculator& inductive_reactance_calculator = inductive_reactance;

}  // namespace app
