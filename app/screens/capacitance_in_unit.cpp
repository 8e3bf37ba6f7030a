// The first value of menu choice 1, the capacitive reactance: a capacitance
// in picofarads or microfarads. The unit is asked for first; the
// capacitance field then shows it inside the label's parentheses, scales
// the typed value before it is stored, and tests zero before negative,
// with texts of its own.

#include <optional>
#include <string>
#include <string_view>

#include "app/screens/calculator_frame.h"
#include "console/line_input.h"
#include "numbers/numeric.h"
#include "console/screen_table.h"
#include "console/text.h"
#include "console/console.h"
#include "numbers/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;
using namespace console::steps;

constexpr std::string_view capacitance_label = " Capacitance (in            )=                "sv;
constexpr std::string_view unit_question = " Select <p>icofarads or <u>microfarads.       "sv;
constexpr std::string_view unit_refusal = " You must type a <p> or an <u>.       "sv;
constexpr console::Prompt unit_retry_prompt{" Press <ENTER> to try agian.          "sv};

static_assert(capacitance_label.size() == 46 && unit_question.size() == 46);
static_assert(unit_refusal.size() == 38 && unit_retry_prompt.size() == 38);

// The unit's box fills the gap inside the label's parentheses.
constexpr auto unit_panel = console::steps_of(
    std::array{colour(0, 7), line_at(7, panel_column, blank_panel_line), line_at(8, panel_column, capacitance_label),
               line_at(9, panel_column, unit_question)},
    entry_box(8, 35, 11));
constexpr auto unit_refusal_steps = refusal_steps(8, unit_refusal);

// Black on white is still in force from the step before. "picofarads"
// leaves one blank before the closing parenthesis, "microfarads" fills the
// gap exactly.
constexpr std::array<ScreenStep, 6> capacitance_panel(std::string_view unit_name) {
    const auto box = entry_box(8, 49, 11);
    return {line_at(8, panel_column, capacitance_label), line_at(9, panel_column, blank_panel_line),
            line_at(8, 35, unit_name), box[0], box[1], box[2]};
}

constexpr auto picofarads_panel = capacitance_panel("picofarads"sv);
constexpr auto microfarads_panel = capacitance_panel("microfarads"sv);

constexpr auto zero_steps = refusal_steps(8, " Must be more then 0.                     "sv);
constexpr auto negative_steps = refusal_steps(8, " Must be a positive value.                "sv);
static_assert(zero_steps[1].text.size() == 42 && negative_steps[1].text.size() == 42);

// The zero test comes first.
constexpr std::array<Refusal, 2> capacitance_refusals{{
    {Refused::zero, console::recorded_screen<zero_steps>, try_again_prompt},
    {Refused::below_zero, console::recorded_screen<negative_steps>, try_again_prompt},
}};

// The typed Double is scaled before it is stored; black on white follows.
numbers::Single scaled_value(console::Console& console, std::string_view text, int exponent) {
    const numbers::Single capacitance =
        numbers::to_single(numbers::multiply(numbers::text_to_number(text), numbers::power_of_ten(exponent)));
    console.set_colour(0, 7);
    return capacitance;
}

numbers::Single picofarads(console::Console& console, std::string_view text) {
    return scaled_value(console, text, -12);
}

numbers::Single microfarads(console::Console& console, std::string_view text) {
    return scaled_value(console, text, -6);
}

constexpr Field picofarads_field{console::recorded_screen<picofarads_panel>, picofarads, capacitance_refusals};
constexpr Field microfarads_field{console::recorded_screen<microfarads_panel>, microfarads, capacitance_refusals};

// What the first letter of the unit step's reply picks.
struct UnitRow {
    std::string_view letter;
    const Field& field;
};

constexpr UnitRow unit_table[] = {
    {"p"sv, picofarads_field},
    {"u"sv, microfarads_field},
};

const UnitRow* unit_row_for(std::string_view unit_text) {
    const std::string letter = console::left_text(console::lower_text(unit_text), 1);
    for (const UnitRow& row : unit_table) {
        if (console::texts_equal(letter, row.letter)) {
            return &row;
        }
    }
    return nullptr;
}

// Asks for the unit until p, u or m is typed; the capacitance field in that
// unit, or none for m (back to the main menu).
const Field* enter_unit(console::Console& console) {
    for (;;) {
        console.draw(console::recorded_screen<unit_panel>);
        const console::FieldText unit_text = console::read_field(console, "");
        console.set_colour(0, 7);
        if (const UnitRow* row = unit_row_for(unit_text)) {
            return &row->field;
        }
        if (asks_for_menu(unit_text)) {
            return nullptr;
        }
        console.draw(console::recorded_screen<unit_refusal_steps>);
        console::read_field(console, unit_retry_prompt);
    }
}

}  // namespace

std::optional<numbers::Single> enter_capacitance_in_unit(console::Console& console) {
    const Field* field = enter_unit(console);
    if (field == nullptr) {
        return std::nullopt;
    }
    return enter_field(console, *field);
}

}  // namespace app
