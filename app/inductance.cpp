// Menu choice 4: the inductance that has a given reactance at a given
// frequency, in microhenrys, millihenrys, henrys or kilohenrys.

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
    {8, " Inductive Reactance (in ohms)=               "sv},
    {9, blank_panel_line},
};

console::Extended inductance_from(console::Single reactance, console::Single frequency) {
    constexpr console::Single two_pi = 6.2832f;
    return console::divide(reactance, console::multiply(frequency, two_pi));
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

constexpr Calculator inductance{
    .title = "                FIND INDUCTANCE               "sv,
    .first_field = first_field(reactance_label, 50, 10),
    .formula = inductance_from,
    .result_label = "         Inductance=                          "sv,
    .result_column = 39,
    .result = inductance_result,
};
static_assert(fits_the_panel(inductance));

}  // namespace

void find_inductance() { run_calculator(inductance); }

const Calculator& inductance_calculator = inductance;

}  // namespace app
