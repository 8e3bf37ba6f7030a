// Menu choice 1: capacitive reactance from a capacitance in picofarads or
// microfarads and a frequency. Its capacitance field is its own: the label
// shows the unit inside its parentheses, and the zero test comes before the
// negative one, with texts of its own.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/calculator_frame.h"
#include "console/line_input.h"
#include "console/numeric.h"
#include "console/text_screen.h"
#include "console/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view title = "          FIND CAPACITIVE REACTANCE           "sv;
constexpr std::string_view blank_line = "                                              "sv;
constexpr std::string_view capacitance_label = " Capacitance (in            )=                "sv;
constexpr std::string_view unit_question = " Select <p>icofarads or <u>microfarads.       "sv;
constexpr std::string_view unit_refusal = " You must type a <p> or an <u>.       "sv;
constexpr std::string_view unit_retry_prompt = " Press <ENTER> to try agian.          "sv;
constexpr std::string_view zero_message = " Must be more then 0.                     "sv;
constexpr std::string_view negative_message = " Must be a positive value.                "sv;
constexpr std::string_view retry_prompt = " Press <ENTER> to try agian."sv;
constexpr std::string_view result_label = "         Reactance=                           "sv;

static_assert(title.size() == 46 && capacitance_label.size() == 46 && unit_question.size() == 46);
static_assert(unit_refusal.size() == 38 && unit_retry_prompt.size() == 38);
static_assert(zero_message.size() == 42 && negative_message.size() == 42);
static_assert(result_label.size() == 46 && result_label.find('=') == 18);

constexpr int label_row = 8;
constexpr int unit_box_column = 35;  // the gap inside the label's parentheses
constexpr int unit_box_width = 11;
constexpr int value_box_column = 49;
constexpr int value_box_width = 11;

// What the first letter of the unit step's reply picks.
enum class UnitChoice { picofarads, microfarads, menu, unknown };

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

void print_blank_box(int column, int width) {
    console::set_colour(15, 1);
    print_at(label_row, column, std::string(static_cast<std::size_t>(width), ' '));
}

// Asks for the unit until p, u or m is typed.
const UnitRow& enter_unit() {
    for (;;) {
        console::set_colour(0, 7);
        print_at(7, panel_column, blank_line);
        print_at(8, panel_column, capacitance_label);
        print_at(9, panel_column, unit_question);
        print_blank_box(unit_box_column, unit_box_width);
        console::locate(label_row, unit_box_column + 1);
        const console::FieldText unit_text = console::read_field("");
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

void refuse_capacitance(std::string_view message) {
    console::beep();
    print_at(8, panel_column, message);
    console::locate(9, panel_column);
    console::read_field(retry_prompt);
}

// The capacitance in farads: the typed Double is scaled before it is stored.
std::optional<console::Single> enter_capacitance(const UnitRow& unit) {
    for (;;) {
        // Black on white is still in force from the step before.
        print_at(8, panel_column, capacitance_label);
        print_at(9, panel_column, blank_line);
        print_at(label_row, unit_box_column, unit.name);
        print_blank_box(value_box_column, value_box_width);
        console::locate(label_row, value_box_column + 1);
        const console::FieldText text = console::read_field("");
        if (asks_for_menu(text)) {
            return std::nullopt;
        }
        const console::Single capacitance = console::to_single(
            console::multiply(console::text_to_number(text), console::power(10, unit.exponent)));
        console::set_colour(0, 7);
        const std::partial_ordering sign = console::compare(capacitance, 0);
        if (sign == std::partial_ordering::equivalent) {
            refuse_capacitance(zero_message);
        } else if (sign == std::partial_ordering::less) {
            refuse_capacitance(negative_message);
        } else {
            return capacitance;
        }
    }
}

}  // namespace

void find_capacitive_reactance() {
    constexpr console::Single one_over_two_pi = 0.159f;
    draw_calculator_frame(title);
    const UnitRow& unit = enter_unit();
    if (unit.choice == UnitChoice::menu) {
        return;
    }
    const std::optional<console::Single> capacitance = enter_capacitance(unit);
    if (!capacitance) {
        return;
    }
    const std::optional<console::Single> frequency = enter_field(frequency_field);
    if (!frequency) {
        return;
    }
    const console::Single reactance = console::to_single(
        console::divide(one_over_two_pi, console::multiply(*capacitance, *frequency)));
    show_result_area(result_label);
    show_reactance(reactance);
    finish_calculator();
}

}  // namespace app
