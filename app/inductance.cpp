// Menu choice 4: the inductance that has a given reactance at a given
// frequency, in microhenrys, millihenrys, henrys or kilohenrys.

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

constexpr std::string_view title = "                FIND INDUCTANCE               "sv;
constexpr std::string_view result_label = "         Inductance=                          "sv;
static_assert(title.size() == 46 && result_label.size() == 46 && result_label.find('=') == 19);

constexpr PlacedText reactance_label[] = {
    {7, "                                              "sv},
    {8, " Inductive Reactance (in ohms)=               "sv},
    {9, "                                              "sv},
};

const Field reactance_field{
    .label_lines = reactance_label,
    .field_row = 8,
    .box_column = 50,
    .box_width = 10,
    .negative_message = " Must be a positive value.                  "sv,
    .negative_prompt = " Press <ENTER> to try agian."sv,
    .zero_message = " Can't be 0.                                "sv,
    .zero_prompt = " Press <ENTER> to try agian."sv,
};

// The microhenry limit is 0.000999, not 0.001; above 1E8 henrys the value
// is shown unscaled again. 1E6 is an exact Double, the rest are Singles.
constexpr ResultRow inductance_table[] = {
    {LimitTest::at_most, 0.000999f, 1E6, "uh "sv},
    {LimitTest::below, 1.0f, 1000.0f, "mh "sv},
    {LimitTest::at_most, 999.0f, 1.0f, "Henerys "sv},
    {LimitTest::at_most, 1E8f, 0.001f, "Kh "sv},
    {LimitTest::always, 0.0f, 1.0f, "Henerys "sv},
};

constexpr int result_column = 39;

}  // namespace

void find_inductance() {
    constexpr console::Single two_pi = 6.2832f;
    draw_calculator_frame(title);
    const std::optional<console::Single> reactance = enter_field(reactance_field);
    if (!reactance) {
        return;
    }
    const std::optional<console::Single> frequency = enter_field(frequency_field);
    if (!frequency) {
        return;
    }
    const console::Single inductance = console::to_single(
        console::divide(*reactance, console::multiply(*frequency, two_pi)));
    show_result_area(result_label);
    const ResultRow& row = first_row_that_holds(inductance_table, inductance);
    console::locate(13, result_column);
    console::print_number(shown_value(row, inductance));
    console::print_line(row.unit);
    finish_calculator();
}

}  // namespace app
