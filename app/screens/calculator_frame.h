#pragma once
// What the calculators' screens share: the screen frame, the entry of one
// labelled value field, the frequency field, the result area, the closing
// prompt, and the one routine that runs a calculation's screens from its
// row of the table.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/calculations.h"
#include "app/screens/screen_writes.h"
#include "console/line_input.h"
#include "numbers/numeric.h"
#include "console/screen_table.h"

namespace app {

// Label lines and messages are printed at this column; each label line is
// 46 characters wide (columns 18 to 63).
inline constexpr int panel_column = 18;
inline constexpr int panel_width = 46;
inline constexpr std::string_view blank_panel_line = blanks(panel_width);

inline constexpr console::Prompt try_again_prompt{" Press <ENTER> to try agian."};

// The blue entry box on the field row, and the cursor one column into it,
// where typing starts.
constexpr std::array<ScreenStep, 3> entry_box(int row, int box_column, int box_width) {
    using namespace console::steps;
    return {colour(15, 1), line_at(row, box_column, blanks(box_width)), locate(row, box_column + 1)};
}

// A refused value: the bell, the message over the field row, and the cursor
// on the row below, where the prompt is asked.
constexpr std::array<ScreenStep, 3> refusal_steps(int field_row, std::string_view message) {
    using namespace console::steps;
    return {bell(), line_at(field_row, panel_column, message), locate(field_row + 1, panel_column)};
}

// The panel of the first field of the capacitance, inductive reactance and
// inductance calculators: the label on row 8 between blank rows 7 and 9.
constexpr std::array<ScreenStep, 7> first_field_panel(std::string_view label, int box_column, int box_width) {
    using namespace console::steps;
    const auto box = entry_box(8, box_column, box_width);
    return {colour(0, 7), line_at(7, panel_column, blank_panel_line), line_at(8, panel_column, label),
            line_at(9, panel_column, blank_panel_line), box[0], box[1], box[2]};
}

enum class Refused : std::uint8_t { below_zero, zero };

struct Refusal {
    Refused when;
    const console::Screen& screen;
    console::Prompt prompt;  // what is typed at it is ignored
};

// One value field: its panel (the label lines and the entry box), how the
// typed text becomes the value, and the refusals in the order they are
// tested.
struct Field {
    const console::Screen& panel;
    // Sets black on white for the messages, before or after the value.
    numbers::Single (*value_of)(console::Console& console, std::string_view text);
    const std::array<Refusal, 2>& refusals;
};

// The typed text's number, stored as a Single, after black on white is set.
numbers::Single typed_value(console::Console& console, std::string_view text);

// The refusals of the first field of the capacitance, inductive reactance
// and inductance calculators: the same for all three, on row 8.
extern const std::array<Refusal, 2> first_field_refusals;

// Asks for the field until it holds a value it does not refuse; nullopt
// when the typed text begins with m or M (back to the main menu).
std::optional<numbers::Single> enter_field(console::Console& console, const Field& field);

// True when the typed text asks to go back to the main menu.
bool asks_for_menu(std::string_view text);

// A calculator's own screen: its 46-column title bar on the cyan frame,
// and the result area with its 46-column label, the cursor left at the
// value column, two columns after the label's "=".
constexpr bool fits_the_panel(std::string_view title, std::string_view result_label) {
    return title.size() == panel_width && result_label.size() == panel_width &&
           result_label.find('=') != std::string_view::npos;
}

constexpr std::array<ScreenStep, 5> result_area_steps(std::string_view result_label) {
    using namespace console::steps;
    const int value_column = panel_column + static_cast<int>(result_label.find('=')) + 2;
    return {line_at(12, panel_column, blank_panel_line), line_at(13, panel_column, result_label),
            line_at(14, panel_column, blank_panel_line), colour(15, 1), locate(13, value_column)};
}

// The status line of every calculator's frame.
inline constexpr std::string_view calculator_status_line =
    "       Provide the required parameters then <ENTER>;     <M> for MAIN MENU      ";
static_assert(calculator_status_line.size() == 80);

// The cyan frame, the header, the status line and the title bar.
constexpr std::array<ScreenStep, 6> calculator_frame(std::string_view title) {
    return console::steps_of(screen_start(calculator_status_line),
                             std::array{console::steps::line_at(6, panel_column, title)});
}

// What the screens draw for one calculation, recorded from the texts of
// its row: its frame, its first field (none when the capacitance is asked
// for in a unit chosen first) and its result area.
struct CalculatorScreens {
    const Calculation& calculation;
    const console::Screen& frame;
    const Field* first_field;
    const console::Screen& result_area;
};

// The capacitance in picofarads or microfarads, the unit asked for first;
// nullopt when the menu is asked for.
std::optional<numbers::Single> enter_capacitance_in_unit(console::Console& console);

// Frame, first value, frequency, the result stored as a Single and shown,
// the closing prompt. Returns at once when a field asks for the menu.
void run_calculator(console::Console& console, const CalculatorScreens& screens);

// The screens of the row at `index`, recorded when the program is compiled.
template <std::size_t index>
struct RecordedFirstField {
    static constexpr const ScreenTexts& texts = calculations[index].screen;
    static_assert(texts.first_label.size() == panel_width);
    static constexpr auto panel = first_field_panel(texts.first_label, texts.first_box_column, texts.first_box_width);
    static constexpr Field field{console::recorded_screen<panel>, typed_value, first_field_refusals};
};

template <std::size_t index>
struct RecordedCalculator {
    static constexpr const ScreenTexts& texts = calculations[index].screen;
    static_assert(fits_the_panel(texts.title, texts.result_label));
    static constexpr auto frame = calculator_frame(texts.title);
    static constexpr auto result_area = result_area_steps(texts.result_label);
    static constexpr const Field* first_field() {
        if constexpr (texts.first_entry == FirstEntry::field) {
            return &RecordedFirstField<index>::field;
        } else {
            return nullptr;
        }
    }
    static constexpr CalculatorScreens screens{calculations[index], console::recorded_screen<frame>, first_field(),
                                               console::recorded_screen<result_area>};
};

}  // namespace app
