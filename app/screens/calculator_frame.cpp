// The calculator frame, field entry, the frequency field, the result area,
// the closing prompt, and running a calculation's screens.

#include "app/screens/calculator_frame.h"

#include <compare>

#include "console/print_number.h"
#include "console/console.h"
#include "numbers/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;
using namespace console::steps;

constexpr console::Prompt closing_prompt{
    "                     Press <ENTER> to return to the MAIN MENU.                 "sv};
// Printed from column 1, the prompt ends in column 79, one short of the 80-column row.
static_assert(closing_prompt.size() == 79);

// The last field of every calculator.
constexpr auto frequency_panel_steps = console::steps_of(
    std::array{colour(0, 7), line_at(10, panel_column, " Frequency (in hertz)=                        "sv),
               line_at(11, panel_column, blank_panel_line)},
    entry_box(10, 41, 10));
constexpr auto frequency_negative_steps = refusal_steps(10, " Must be a positive value.               "sv);
constexpr auto frequency_zero_steps = refusal_steps(10, " Can't be 0.                           "sv);

constexpr std::array<Refusal, 2> frequency_refusals{{
    {Refused::below_zero, console::recorded_screen<frequency_negative_steps>, console::Prompt{" Press <ENTER> to try again."sv}},
    {Refused::zero, console::recorded_screen<frequency_zero_steps>, try_again_prompt},
}};

constexpr Field frequency_field{console::recorded_screen<frequency_panel_steps>, typed_value, frequency_refusals};

constexpr auto first_negative_steps = refusal_steps(8, " Must be a positive value.                  "sv);
constexpr auto first_zero_steps = refusal_steps(8, " Can't be 0.                                "sv);

// The value's order against 0 decides: -5 compares less and matches below_zero, 0 compares
// equivalent and matches zero, and 5 compares greater and matches neither.
bool refuses(Refused when, numbers::Single value) {
    const std::partial_ordering order = numbers::compare(value, 0);
    return order == (when == Refused::below_zero ? std::partial_ordering::less : std::partial_ordering::equivalent);
}

// The first of the field's refusals that holds for the value, if any.
const Refusal* refusal_for(const Field& field, numbers::Single value) {
    // The result points into the field's own refusals rather than to a copy; null means the value
    // is accepted.
    for (const Refusal& refusal : field.refusals) {
        if (refuses(refusal.when, value)) {
            return &refusal;
        }
    }
    return nullptr;
}

// The result area, then the value, scaled and stored as a Single, and its
// unit in bright white on blue.
void show_result(console::Console& console, const CalculatorScreens& screens, numbers::Single value) {
    // Must come first: the number and the unit are printed with no position or colour of their
    // own, so they land where this drawing leaves the cursor.
    console.draw(screens.result_area);
    const ShownResult shown = shown_result(screens.calculation.result_rows, value);
    console::print_number(console, shown.value);
    console.print_line(shown.unit);
}

// The closing prompt on row 25; the reply is ignored.
void finish_calculator(console::Console& console) {
    console.locate(25, 1);
    console::read_field(console, closing_prompt);
}

}  // namespace

const std::array<Refusal, 2> first_field_refusals{{
    {Refused::below_zero, console::recorded_screen<first_negative_steps>, try_again_prompt},
    {Refused::zero, console::recorded_screen<first_zero_steps>, try_again_prompt},
}};

// The text is converted to a Double and then rounded to a Single, so the refusals judge the
// rounded value and not the text as typed. The colour is set on every entry, including one that is
// refused afterwards.
numbers::Single typed_value(console::Console& console, std::string_view text) {
    console.set_colour(0, 7);
    return numbers::to_single(numbers::text_to_number(text));
}

// The field's first character, in either case, is M.
bool asks_for_menu(std::string_view text) { return !text.empty() && (text.front() == 'M' || text.front() == 'm'); }

// Loops until a value passes the field's refusals or the user asks for the menu, which gives an
// empty result. Each new attempt draws the whole panel again.
std::optional<numbers::Single> enter_field(console::Console& console, const Field& field) {
    for (;;) {
        console.draw(field.panel);
        const console::FieldText text = console::read_field(console, "");
        // Tested before the conversion, so a text starting with M is never read as a number: "m",
        // "Menu" and "M5" all leave. An empty text does not leave; it goes on to value_of like any
        // other entry.
        if (asks_for_menu(text)) {
            return std::nullopt;
        }
        const numbers::Single value = field.value_of(console, text);
        const Refusal* refusal = refusal_for(field, value);
        if (refusal == nullptr) {
            return value;
        }
        console.draw(refusal->screen);
        // This reply is discarded, so an M typed here does not lead to the menu; it has to be
        // typed at the field itself.
        console::read_field(console, refusal->prompt);
    }
}

// Runs one calculation from frame to closing prompt. A null first_field selects the capacitance
// entry with its choice of unit; otherwise the given field is read.
void run_calculator(console::Console& console, const CalculatorScreens& screens) {
    console.draw(screens.frame);
    const std::optional<numbers::Single> first_value = screens.first_field != nullptr
                                                           ? enter_field(console, *screens.first_field)
                                                           : enter_capacitance_in_unit(console);
    // Leaving at either entry returns straight to the caller, with no result shown and no closing
    // prompt.
    if (!first_value) {
        return;
    }
    const std::optional<numbers::Single> frequency = enter_field(console, frequency_field);
    if (!frequency) {
        return;
    }
    // The formula takes the calculator's own value first and the frequency second; both have
    // passed their entry by now, so neither optional is empty.
    show_result(console, screens, screens.calculation.formula(*first_value, *frequency));
    finish_calculator(console);
}

}  // namespace app
