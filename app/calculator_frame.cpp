// The calculator frame, field entry, the frequency field, the result area,
// the closing prompt, and running a calculator from its table row.

#include "app/calculator_frame.h"

#include <compare>
#include <string>

#include "console/number_display.h"
#include "console/text.h"
#include "console/text_screen.h"
#include "console/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view status_line =
    "       Provide the required parameters then <ENTER>;     <M> for MAIN MENU      "sv;
constexpr std::string_view closing_prompt =
    "                     Press <ENTER> to return to the MAIN MENU.                 "sv;
static_assert(status_line.size() == 80 && closing_prompt.size() == 79);

constexpr PlacedText frequency_label[] = {
    {10, " Frequency (in hertz)=                        "sv},
    {11, blank_panel_line},
};

// The last field of every calculator.
constexpr Field frequency_field{
    .label_lines = frequency_label,
    .field_row = 10,
    .box_column = 41,
    .box_width = 10,
    .negative_message = " Must be a positive value.               "sv,
    .negative_prompt = " Press <ENTER> to try again."sv,
    .zero_message = " Can't be 0.                           "sv,
    .zero_prompt = try_agian_prompt,
};

// Limits 999 and 999999, not 1000 and 1000000. Code 234 is the ohm sign.
constexpr ResultRow reactance_rows[] = {
    {LimitTest::below, 1.0f, 1000.0f, "mili\xEA "sv},
    {LimitTest::below, 999.0f, 1.0f, "\xEA "sv},
    {LimitTest::at_most, 999999.0f, 0.001f, "K\xEA "sv},
    {LimitTest::always, 0.0f, 0.000001f, "M\xEA "sv},
};
static_assert(static_cast<std::uint8_t>(reactance_rows[1].unit[0]) == ohm_sign);

bool is_below_zero(console::Single value) {
    return console::compare(value, 0) == std::partial_ordering::less;
}

bool is_zero(console::Single value) {
    return console::compare(value, 0) == std::partial_ordering::equivalent;
}

bool test_holds(LimitTest test, console::Single value, console::Single limit) {
    const std::partial_ordering order = console::compare(value, limit);
    switch (test) {
        case LimitTest::below:
            return order == std::partial_ordering::less;
        case LimitTest::at_most:
            return order == std::partial_ordering::less ||
                   order == std::partial_ordering::equivalent;
        case LimitTest::always:
            return true;
    }
    return true;
}

// Rows are tried in table order, so limits must ascend and the catch-all must come last. For 1590
// ohms the first two tests fail and the kilo row is taken.
const ResultRow& first_row_that_holds(std::span<const ResultRow> rows, console::Single value) {
    for (const ResultRow& row : rows) {
        if (test_holds(row.test, value, row.limit)) {
            return row;
        }
    }
    // Needs at least one row, since back() on an empty span is undefined.
    return rows.back();
}

// Paints the cyan screen, the header, the status line and the title bar.
void draw_calculator_frame(std::string_view title) {
    console::set_colour(0, 3);
    console::clear_screen();
    console::set_colour(15, 1);
    print_at(2, 1, header_row);
    // Its line end scrolls rows 1 to 24 up one; the title bar and all that
    // follows are drawn after the scroll.
    print_at(25, 1, status_line);
    print_at(6, panel_column, title);
}

// Blank rows 12 and 14 around the result label on row 13, then the value,
// scaled and stored as a Single, and its unit in bright white on blue.
void show_result(const Calculator& calculator, console::Single value) {
    print_at(12, panel_column, blank_panel_line);
    print_at(13, panel_column, calculator.result_label);
    print_at(14, panel_column, blank_panel_line);
    console::set_colour(15, 1);
    const ShownResult shown = shown_result(calculator.result, value);
    console::locate(13, calculator.result_column);
    console::print_number(shown.value);
    console::print_line(shown.unit);
}

// The closing prompt on row 25; the reply is ignored.
void finish_calculator() {
    console::locate(25, 1);
    console::read_field(closing_prompt);
}

}  // namespace

const ResultTable reactance_result{reactance_rows};

// The row is chosen by the unscaled result, and the product is rounded to a Single only once,
// after scaling: 1500 picks the kilo row and becomes 1.5.
ShownResult shown_result(const ResultTable& table, console::Single result) {
    const ResultRow& row = first_row_that_holds(table.rows, result);
    return {console::to_single(console::multiply(result, row.multiplier)), row.unit};
}

console::FieldText read_in_box(int row, int box_column, int box_width) {
    console::set_colour(15, 1);
    // A box is never wider than the panel: its blanks are the panel line's.
    print_at(row, box_column, blank_panel_line.substr(0, static_cast<std::size_t>(box_width)));
    console::locate(row, box_column + 1);
    return console::read_field("");
}

bool asks_for_menu(std::string_view text) {
    return console::texts_equal(console::upper_text(console::left_text(text, 1)), "M");
}

void refuse_value(const Field& field, std::string_view message, std::string_view prompt) {
    console::beep();
    print_at(field.field_row, panel_column, message);
    console::locate(field.field_row + 1, panel_column);
    console::read_field(prompt);
}

std::optional<console::Single> enter_field(const Field& field) {
    for (;;) {
        console::set_colour(0, 7);
        for (const PlacedText& line : field.label_lines) {
            print_at(line.row, panel_column, line.text);
        }
        const console::FieldText text = read_in_box(field.field_row, field.box_column, field.box_width);
        console::set_colour(0, 7);
        if (asks_for_menu(text)) {
            return std::nullopt;
        }
        const console::Single value = console::to_single(console::text_to_number(text));
        if (is_below_zero(value)) {
            refuse_value(field, field.negative_message, field.negative_prompt);
        } else if (is_zero(value)) {
            refuse_value(field, field.zero_message, field.zero_prompt);
        } else {
            return value;
        }
    }
}

void run_calculator(const Calculator& calculator) {
    draw_calculator_frame(calculator.title);
    const std::optional<console::Single> first_value = calculator.enter_first_field(calculator.first_field);
    if (!first_value) {
        return;
    }
    const std::optional<console::Single> frequency = enter_field(frequency_field);
    if (!frequency) {
        return;
    }
    show_result(calculator, console::to_single(calculator.formula(*first_value, *frequency)));
    finish_calculator();
}

}  // namespace app
