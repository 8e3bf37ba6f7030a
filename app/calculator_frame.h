#pragma once
// What the four calculators share: the screen frame, the entry of one
// labelled value field, the frequency field, the result area, the closing
// prompt, and the tables that scale a result for display.

#include <optional>
#include <span>
#include <string_view>

#include "app/screen_writes.h"
#include "console/numeric.h"

namespace app {

// Label lines and messages are printed at this column; each label line is
// 46 characters wide (columns 18 to 63).
inline constexpr int panel_column = 18;
inline constexpr int panel_width = 46;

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

// The last field of every calculator.
extern const Field frequency_field;

// Paints the cyan screen, the header, the status line and the title bar.
void draw_calculator_frame(std::string_view title);

// Asks for the field until it holds a value above 0; nullopt when the typed
// text begins with m or M (back to the main menu).
std::optional<console::Single> enter_field(const Field& field);

// True when the typed text asks to go back to the main menu.
bool asks_for_menu(std::string_view text);

// Blank rows 12 and 14 around the result label on row 13; leaves bright
// white on blue in force for the value.
void show_result_area(std::string_view label);

// The closing prompt on row 25; the reply is ignored.
void finish_calculator();

// A row of a result table: the first row whose test holds for the value
// says how it is scaled and what unit text follows it.
enum class LimitTest { below, at_most, always };

struct ResultRow {
    LimitTest test;
    console::Single limit;
    console::Extended multiplier;  // the value of a Single or Double constant, exactly
    std::string_view unit;
};

const ResultRow& first_row_that_holds(std::span<const ResultRow> table, console::Single value);

// The value times the row's multiplier, stored as a Single.
console::Single shown_value(const ResultRow& row, console::Single value);

// The reactance result of both reactance calculators on row 13 at column
// 38: value, prefix, the ohm sign and a blank.
void show_reactance(console::Single reactance);

}  // namespace app
