// The calculator frame, field entry, the frequency field, the result area
// and the closing prompt.

#include "app/calculator_frame.h"

#include <compare>
#include <string>

#include "console/line_input.h"
#include "console/number_display.h"
#include "console/text_screen.h"
#include "console/text_to_number.h"

namespace app {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view status_line =
    "       Provide the required parameters then <ENTER>;     <M> for MAIN MENU      "sv;
constexpr std::string_view closing_prompt =
    "                     Press <ENTER> to return to the MAIN MENU.                 "sv;
constexpr std::string_view blank_panel_line = "                                              "sv;
static_assert(status_line.size() == 80 && closing_prompt.size() == 79);
static_assert(blank_panel_line.size() == panel_width);

constexpr PlacedText frequency_label[] = {
    {10, " Frequency (in hertz)=                        "sv},
    {11, blank_panel_line},
};

bool is_below_zero(console::Single value) {
    return console::compare(value, 0) == std::partial_ordering::less;
}

bool is_zero(console::Single value) {
    return console::compare(value, 0) == std::partial_ordering::equivalent;
}

// The beep, the message over the field row and the prompt below it; what
// is typed at the prompt is ignored.
void refuse_value(const Field& field, std::string_view message, std::string_view prompt) {
    console::beep();
    print_at(field.field_row, panel_column, message);
    console::locate(field.field_row + 1, panel_column);
    console::read_field(prompt);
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

// Limits 999 and 999999, not 1000 and 1000000.
constexpr ResultRow reactance_table[] = {
    {LimitTest::below, 1.0f, 1000.0f, "mili"sv},
    {LimitTest::below, 999.0f, 1.0f, ""sv},
    {LimitTest::at_most, 999999.0f, 0.001f, "K"sv},
    {LimitTest::always, 0.0f, 0.000001f, "M"sv},
};

}  // namespace

const Field frequency_field{
    .label_lines = frequency_label,
    .field_row = 10,
    .box_column = 41,
    .box_width = 10,
    .negative_message = " Must be a positive value.               "sv,
    .negative_prompt = " Press <ENTER> to try again."sv,
    .zero_message = " Can't be 0.                           "sv,
    .zero_prompt = " Press <ENTER> to try agian."sv,
};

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

bool asks_for_menu(std::string_view text) {
    return console::texts_equal(console::upper_text(console::left_text(text, 1)), "M");
}

std::optional<console::Single> enter_field(const Field& field) {
    for (;;) {
        console::set_colour(0, 7);
        for (const PlacedText& line : field.label_lines) {
            print_at(line.row, panel_column, line.text);
        }
        console::set_colour(15, 1);
        print_at(field.field_row, field.box_column, std::string(static_cast<std::size_t>(field.box_width), ' '));
        console::locate(field.field_row, field.box_column + 1);
        const console::FieldText text = console::read_field("");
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

void show_result_area(std::string_view label) {
    print_at(12, panel_column, blank_panel_line);
    print_at(13, panel_column, label);
    print_at(14, panel_column, blank_panel_line);
    console::set_colour(15, 1);
}

void finish_calculator() {
    console::locate(25, 1);
    console::read_field(closing_prompt);
}

const ResultRow& first_row_that_holds(std::span<const ResultRow> table, console::Single value) {
    for (const ResultRow& row : table) {
        if (test_holds(row.test, value, row.limit)) {
            return row;
        }
    }
    return table.back();
}

console::Single shown_value(const ResultRow& row, console::Single value) {
    return console::to_single(console::multiply(value, row.multiplier));
}

void show_reactance(console::Single reactance) {
    const ResultRow& row = first_row_that_holds(reactance_table, reactance);
    console::locate(13, 38);
    console::print_number(shown_value(row, reactance));
    if (!row.unit.empty()) {
        console::print_text(row.unit);
    }
    console::print_text(console::repeat_char(1, ohm_sign));
    console::print_line(" ");
}

}  // namespace app
