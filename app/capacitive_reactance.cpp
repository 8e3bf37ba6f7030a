// Menu choice 1: capacitive reactance from a capacitance in picofarads or
// microfarads and a frequency. Its capacitance field is its own: the unit
// is asked for first, the label shows it inside its parentheses, the typed
// value is scaled before it is stored, and the zero test comes before the
// negative one, with texts of its own.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "app/calculators.h"
#include "console/line_input.h"
#include "console/numeric.h"
#include "console/text.h"
#include "console/text_screen.h"
#include "console/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view capacitance_label = " Capacitance (in            )=                "sv;
constexpr std::string_view unit_question = " Select <p>icofarads or <u>microfarads.       "sv;
constexpr std::string_view unit_refusal = " You must type a <p> or an <u>.       "sv;
constexpr std::string_view unit_retry_prompt = " Press <ENTER> to try agian.          "sv;

static_assert(capacitance_label.size() == 46 && unit_question.size() == 46);
static_assert(unit_refusal.size() == 38 && unit_retry_prompt.size() == 38);

constexpr int unit_box_column = 35;  // the gap inside the label's parentheses
constexpr int unit_box_width = 11;

// What the first letter of the unit step's reply picks.
enum class UnitChoice { picofarads, microfarads, menu };

struct UnitRow {
    std::string_view letter;
    UnitChoice choice;
    std::string_view name;  // shown in the label's parentheses
    console::Extended exponent;
};

constexpr UnitRow unit_table[] = {
    {"p"sv, UnitChoice::picofarads, "picofarads"sv, -12},
    {"u"sv, UnitChoice::microfarads, "microfarads"sv, -6},
    {"m"sv, UnitChoice::menu, ""sv, 0},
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

// Asks for the unit until p, u or m is typed.
const UnitRow& enter_unit() {
    for (;;) {
        console::set_colour(0, 7);
        print_at(7, panel_column, blank_panel_line);
        print_at(8, panel_column, capacitance_label);
        print_at(9, panel_column, unit_question);
        const console::FieldText unit_text = read_in_box(8, unit_box_column, unit_box_width);
        console::set_colour(0, 7);
        if (const UnitRow* row = unit_row_for(unit_text)) {
            return *row;
        }
        console::beep();
        print_at(8, panel_column, unit_refusal);
        console::locate(9, panel_column);
        console::read_field(unit_retry_prompt);
    }
}

// The capacitance in farads: the typed Double is scaled before it is stored.
std::optional<console::Single> enter_capacitance(const Field& field) {
    const UnitRow& unit = enter_unit();
    if (unit.choice == UnitChoice::menu) {
        return std::nullopt;
    }
    for (;;) {
        // Black on white is still in force from the step before.
        for (const PlacedText& line : field.label_lines) {
            print_at(line.row, panel_column, line.text);
        }
        print_at(field.field_row, unit_box_column, unit.name);
        const console::FieldText text = read_in_box(field.field_row, field.box_column, field.box_width);
        if (asks_for_menu(text)) {
            return std::nullopt;
        }
        const console::Single capacitance = console::to_single(
            console::multiply(console::text_to_number(text), console::power(10, unit.exponent)));
        console::set_colour(0, 7);
        const std::partial_ordering sign = console::compare(capacitance, 0);
        if (sign == std::partial_ordering::equivalent) {
            refuse_value(field, field.zero_message, field.zero_prompt);
        } else if (sign == std::partial_ordering::less) {
            refuse_value(field, field.negative_message, field.negative_prompt);
        } else {
            return capacitance;
        }
    }
}

constexpr PlacedText capacitance_lines[] = {
    {8, capacitance_label},
    {9, blank_panel_line},
};

console::Extended reactance_from(console::Single capacitance, console::Single frequency) {
    constexpr console::Single one_over_two_pi = 0.159f;
    return console::divide(one_over_two_pi, console::multiply(capacitance, frequency));
}

constexpr Calculator capacitive_reactance{
    .title = "          FIND CAPACITIVE REACTANCE           "sv,
    .first_field =
        Field{
            .label_lines = capacitance_lines,
            .field_row = 8,
            .box_column = 49,
            .box_width = 11,
            .negative_message = " Must be a positive value.                "sv,
            .negative_prompt = try_agian_prompt,
            .zero_message = " Must be more then 0.                     "sv,
            .zero_prompt = try_agian_prompt,
        },
    .enter_first_field = enter_capacitance,
    .formula = reactance_from,
    .result_label = "         Reactance=                           "sv,
    .result_column = 38,
    .result = reactance_result,
};
static_assert(fits_the_panel(capacitive_reactance));
static_assert(capacitive_reactance.first_field.negative_message.size() == 42 &&
              capacitive_reactance.first_field.zero_message.size() == 42);

}  // namespace

void find_capacitive_reactance() { run_calculator(capacitive_reactance); }

const Calculator& capacitive_reactance_calculator = capacitive_reactance;

}  // namespace app
