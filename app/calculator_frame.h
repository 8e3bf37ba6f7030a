#pragma once
// What the four calculators share: the screen frame, the entry of one
// labelled value field, the frequency field, the result area with the
// tables that scale a result for display, the closing prompt, and the one
// routine that runs a calculator from its table row.

#include <optional>
#include <span>
#include <string_view>

#include "app/screen_writes.h"
#include "console/line_input.h"
#include "console/numeric.h"

namespace app {

// Label lines and messages are printed at this column; each label line is
// 46 characters wide (columns 18 to 63).
inline constexpr int panel_column = 18;
inline constexpr int panel_width = 46;
inline constexpr std::string_view blank_panel_line = "                                              ";
static_assert(blank_panel_line.size() == panel_width);

inline constexpr std::string_view try_agian_prompt = " Press <ENTER> to try agian.";

// One value field: its label lines, the blue entry box on the field row,
// and what is said when the value is negative (tested first) or zero.
struct Field {
    std::span<const PlacedText> label_lines;
    int field_row = 0;
    int box_column = 0;  // typing starts one column further in
    int box_width = 0;
    std::string_view negative_message;
    std::string_view negative_prompt;
    std::string_view zero_message;
    std::string_view zero_prompt;
};

// The first field of the capacitance, inductive reactance and inductance
// calculators: the label on row 8, between blank rows 7 and 9, and the
// same refusals for all three.
constexpr Field first_field(std::span<const PlacedText> label_lines, int box_column, int box_width) {
    return Field{
        .label_lines = label_lines,
        .field_row = 8,
        .box_column = box_column,
        .box_width = box_width,
        .negative_message = " Must be a positive value.                  ",
        .negative_prompt = try_agian_prompt,
        .zero_message = " Can't be 0.                                ",
        .zero_prompt = try_agian_prompt,
    };
}

// The blue entry box, then the line typed into it from one column in.
console::FieldText read_in_box(int row, int box_column, int box_width);

// Asks for the field until it holds a value above 0; nullopt when the typed
// text begins with m or M (back to the main menu).
std::optional<console::Single> enter_field(const Field& field);

// True when the typed text asks to go back to the main menu.
bool asks_for_menu(std::string_view text);

// The beep, the message over the field row and the prompt below it; what
// is typed at the prompt is ignored.
void refuse_value(const Field& field, std::string_view message, std::string_view prompt);

// A row of a result table: the first row whose test holds for the value
// says how it is scaled and what unit text follows it.
enum class LimitTest { below, at_most, always };

struct ResultRow {
    LimitTest test;
    console::Single limit;
    console::Extended multiplier;  // the value of a Single or Double constant, exactly
    std::string_view unit;         // all that follows the value, in code page 437
};

struct ResultTable {
    std::span<const ResultRow> rows;
};

// Both reactance calculators: milli-, plain, kilo- or mega-ohms, the prefix
// followed by the ohm sign and a blank.
extern const ResultTable reactance_result;

// What a result is shown as: the value scaled by the first row that holds,
// stored as a Single, and the unit text written after it. The screens and
// the command line both show a result through this.
struct ShownResult {
    console::Single value;
    std::string_view unit;
};
ShownResult shown_result(const ResultTable& table, console::Single result);

// One calculator: its title bar, the field asked for before the frequency,
// the formula over the two values, and where and how the result is shown.
struct Calculator {
    std::string_view title;
    Field first_field;
    // How the first field is asked for: the capacitive reactance asks for a
    // unit first and scales the value before it is stored.
    std::optional<console::Single> (*enter_first_field)(const Field&) = enter_field;
    console::Extended (*formula)(console::Single first_value, console::Single frequency);
    std::string_view result_label;
    int result_column = 0;  // on row 13, two columns after the label's "="
    const ResultTable& result;
};

constexpr bool fits_the_panel(const Calculator& calculator) {
    return calculator.title.size() == panel_width && calculator.result_label.size() == panel_width &&
           panel_column + static_cast<int>(calculator.result_label.find('=')) + 2 == calculator.result_column;
}

// Frame, first field, frequency, the result stored as a Single and shown,
// the closing prompt. Returns at once when a field asks for the menu.
void run_calculator(const Calculator& calculator);

}  // namespace app
