// Menu choice 3: inductive reactance from an inductance and a frequency,
// shown like the capacitive reactance.

#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "console/numeric.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view title = "           FIND INDUCTIVE REACTANCE           "sv;
constexpr std::string_view result_label = "         Reactance=                           "sv;
static_assert(title.size() == 46 && result_label.size() == 46);

constexpr PlacedText inductance_label[] = {
    {7, "                                              "sv},
    {8, " Inductance (in henerys)=                     "sv},
    {9, "                                              "sv},
};

const Field inductance_field{
    .label_lines = inductance_label,
    .field_row = 8,
    .box_column = 44,
    .box_width = 14,
    .negative_message = " Must be a positive value.                  "sv,
    .negative_prompt = " Press <ENTER> to try agian."sv,
    .zero_message = " Can't be 0.                                "sv,
    .zero_prompt = " Press <ENTER> to try agian."sv,
};

}  // namespace

void find_inductive_reactance() {
    constexpr console::Single two_pi = 6.2832f;
    draw_calculator_frame(title);
    const std::optional<console::Single> inductance = enter_field(inductance_field);
    if (!inductance) {
        return;
    }
    const std::optional<console::Single> frequency = enter_field(frequency_field);
    if (!frequency) {
        return;
    }
    // Multiplied in this order: (frequency x inductance) x 2 pi.
    const console::Single reactance = console::to_single(
        console::multiply(console::multiply(*frequency, *inductance), two_pi));
    show_result_area(result_label);
    show_reactance(reactance);
    finish_calculator();
}

}  // namespace app
