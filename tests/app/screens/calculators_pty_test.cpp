// Each calculator end to end on a real terminal: the real program in an
// 80x25 pseudo-terminal (xterm-256color, UTF-8), typed at with the byte
// sequences a terminal sends for keys, edits included, and its screen read
// back through libvterm: the result row, its colours, the status line, the
// whole screen against the in-process model for the same entries, then
// Enter, 5, exit status 0 and the terminal given back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/golden_screen.h"
#include "support/pty_runner.h"
#include "support/terminal_given_back.h"
#include "support/sample_frames.h"

namespace {

using namespace std::chrono_literals;
using testing_support::EmulatorCursorShape;
using testing_support::PcColours;
using testing_support::PtyRunner;
using testing_support::TerminalEmulator;
namespace keys = testing_support::keys;

constexpr std::string_view title_prompt = "Press <ENTER> to continue.";
constexpr std::string_view field_status =
    "       Provide the required parameters then <ENTER>;     <M> for MAIN MENU      ";
constexpr std::string_view closing_prompt =
    "                     Press <ENTER> to return to the MAIN MENU.                 ";

constexpr PcColours bright_white_on_blue{15, 1, false};
constexpr PcColours black_on_white{0, 7, false};
constexpr PcColours black_on_cyan{0, 3, false};

std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

// `count` cells from (row, column) as UTF-8.
std::string text_at(const TerminalEmulator& screen, int row, int column, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += testing_support::utf8_of(screen.cell(row, column + static_cast<int>(i)).character);
    }
    return text;
}

std::optional<PcColours> colours_at(const TerminalEmulator& screen, int row, int column) {
    return testing_support::pc_colours(screen.cell(row, column));
}

// What a step of typing leads to: the text shown at (row, column), and the
// program waiting for the next key with its cursor at (row, cursor_column).
struct Step {
    std::string keys;
    int row;
    int column;
    std::string_view text;
    int cursor_column;
    EmulatorCursorShape shape = EmulatorCursorShape::underline;
    int cursor_row = 0;  // 0: the row of the text
};

bool reached(const TerminalEmulator& screen, const Step& step) {
    const testing_support::EmulatorCursor cursor = screen.cursor();
    const int cursor_row = step.cursor_row != 0 ? step.cursor_row : step.row;
    return text_at(screen, step.row, step.column, code_points(step.text)) == step.text && cursor.visible &&
           cursor.row == cursor_row && cursor.column == step.cursor_column && cursor.shape == step.shape;
}

// A result row: the 46-column label line with the value written into it.
std::string padded(std::string_view utf8, std::size_t width = 46) {
    return std::string(utf8) + std::string(width - code_points(utf8), ' ');
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string bytes;
    for (std::string_view part : parts) {
        bytes += part;
    }
    return bytes;
}

class CalculatorsPty : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(run_.start(&why)) << why;
        ASSERT_TRUE(run_.wait_for_text(title_prompt)) << run_.screen_dump();
        run_.send(keys::enter);
        wait_for_menu();
    }

    void wait_for_menu() {
        static const testing_support::SampleFrame menu = testing_support::main_menu_frame();
        ASSERT_TRUE(run_.wait_for([](const TerminalEmulator& screen) {
            return screen.cursor().visible && screen.cursor().row == 19 && screen.cursor().column == 41 &&
                   static_cast<bool>(testing_support::shows_cells(screen, menu.cells));
        })) << run_.screen_dump()
            << testing_support::shows_cells(run_.screen(), menu.cells).message();
    }

    void type(const Step& step) {
        run_.send(step.keys);
        ASSERT_TRUE(run_.wait_for([&step](const TerminalEmulator& screen) { return reached(screen, step); }))
            << "after " << ::testing::PrintToString(step.keys) << ": wanted \"" << step.text
            << "\" at " << step.row << "," << step.column << ", cursor at column " << step.cursor_column << "\n"
            << run_.screen_dump() << "cursor " << run_.screen().cursor().row << ","
            << run_.screen().cursor().column;
    }

    // The whole screen as the in-process program shows it after `model_keys`
    // (typed after the title screen's Enter).
    void expect_same_as_model(std::string_view model_keys) {
        std::string keys = "\r";
        keys.append(model_keys);
        const auto capture = testing_support::run_program_with_keys(keys).capture;
        ASSERT_TRUE(capture.taken);
        EXPECT_TRUE(testing_support::shows_cells(run_.screen(), capture.cells)) << run_.screen_dump();
        EXPECT_EQ(run_.screen().bells(), capture.bells);
        EXPECT_EQ(run_.screen().cursor().row, capture.cursor_row);
        EXPECT_EQ(run_.screen().cursor().column, std::min(capture.cursor_column, 80));
    }

    void end_with_choice_five() {
        run_.send("5\r");
        const auto result = run_.wait_exit();
        ASSERT_TRUE(result.has_value()) << "still running\n" << run_.screen_dump();
        EXPECT_EQ(*result, testing_support::exited_with(0));
        testing_support::expect_terminal_given_back(run_);
    }

    PtyRunner run_;
};

// ---- One calculation of each kind ----------------------------------------

struct Calculation {
    std::string_view name;
    std::vector<Step> steps;      // from the menu to the result screen
    std::string_view model_keys;  // the same entries as plain lines
    std::string_view result_row;  // row 13 from column 18, trailing blanks left out
    int value_column;
    std::string_view value;       // from the value column, in the value's colours
};

void PrintTo(const Calculation& c, std::ostream* out) { *out << c.name; }

const std::string home_delete = joined({keys::home, keys::delete_key});
const std::string three_left = joined({keys::left, keys::left, keys::left});

// The field steps of each calculator; the last step reaches the result.
const std::vector<Calculation> calculations{
    {"capacitive_reactance",
     {
         {"1\r", 9, 18, " Select <p>icofarads or <u>microfarads.", 36, EmulatorCursorShape::underline, 8},
         {"x", 8, 36, "x", 37},
         {std::string{keys::backspace}, 8, 35, "           )", 36},
         {"p\r", 8, 18, " Capacitance (in picofarads )=", 50},
         {"200", 8, 49, " 200", 53},
         {home_delete, 8, 49, " 00 ", 50},
         {std::string{keys::insert}, 8, 49, " 00 ", 50, EmulatorCursorShape::block},
         {"1", 8, 49, " 100 ", 51, EmulatorCursorShape::block},
         {"\r", 10, 18, " Frequency (in hertz)=", 42},
         {"1000\r", 13, 18, "         Reactance=  1.59 M\u03A9 ", 80, EmulatorCursorShape::underline, 25},
     },
     "1\rp\r100\r1000\r",
     "         Reactance=  1.59 M\u03A9",
     38,
     " 1.59 M\u03A9 "},
    {"capacitance",
     {
         {"2\r", 8, 18, " Capacitive Reactance (in ohms)=", 52},
         {"1599", 8, 51, " 1599", 56},
         {std::string{keys::backspace}, 8, 51, " 159 ", 55},
         {"\r", 10, 18, " Frequency (in hertz)=", 42},
         // Overwrite mode: the 9 becomes a 0.
         {"1900" + three_left, 10, 41, " 1900", 43},
         {"0", 10, 41, " 1000", 44},
         {std::string{keys::end}, 10, 41, " 1000", 46},
         {"\r", 13, 18, "         Capacitance=  1 uf ", 80, EmulatorCursorShape::underline, 25},
     },
     "2\r159\r1000\r",
     "         Capacitance=  1 uf",
     40,
     " 1 uf "},
    {"inductive_reactance",
     {
         {"3\r", 8, 18, " Inductance (in henerys)=", 45},
         {"1\r", 10, 18, " Frequency (in hertz)=", 42},
         {"99", 10, 41, " 99", 44},
         // Esc alone erases the line (once the sequence timeout has passed).
         {std::string{keys::escape}, 10, 41, "   ", 42},
         {"60\r", 13, 18, "         Reactance=  376.992 \u03A9 ", 80, EmulatorCursorShape::underline, 25},
     },
     "3\r1\r60\r",
     "         Reactance=  376.992 \u03A9",
     38,
     " 376.992 \u03A9 "},
    {"inductance",
     {
         {"4\r", 8, 18, " Inductive Reactance (in ohms)=", 51},
         {"376992", 8, 50, " 376992", 57},
         {three_left, 8, 50, " 376992", 54},
         {joined({std::string{keys::insert}, "."}), 8, 50, " 376.992", 55, EmulatorCursorShape::block},
         {"\r", 10, 18, " Frequency (in hertz)=", 42},
         {"60\r", 13, 18, "         Inductance=  1 Henerys ", 80, EmulatorCursorShape::underline, 25},
     },
     "4\r376.992\r60\r",
     "         Inductance=  1 Henerys",
     39,
     " 1 Henerys "},
};

class CalculatorInTerminal : public CalculatorsPty, public ::testing::WithParamInterface<Calculation> {};

TEST_P(CalculatorInTerminal, TypedWithEditsShowsTheResultAndGoesBackToTheMenu) {
    const Calculation& c = GetParam();
    // While a field is asked for, row 25 tells what to do.
    run_.send(c.steps.front().keys);
    ASSERT_TRUE(run_.wait_for([&c](const TerminalEmulator& screen) { return reached(screen, c.steps.front()); }))
        << run_.screen_dump();
    EXPECT_EQ(run_.screen().row_text(25), field_status);
    for (std::size_t i = 1; i < c.steps.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(type(c.steps[i])) << "step " << i;
    }

    const TerminalEmulator& screen = run_.screen();
    EXPECT_EQ(text_at(screen, 13, 18, 46), padded(c.result_row));
    EXPECT_EQ(run_.screen().row_text(25), std::string(closing_prompt) + " ");
    EXPECT_EQ(screen.bells(), 0);
    // The value and its unit bright white on blue, the label black on white.
    EXPECT_EQ(text_at(screen, 13, c.value_column, code_points(c.value)), c.value);
    const int value_end = c.value_column + static_cast<int>(code_points(c.value));
    for (int column = c.value_column; column < value_end; ++column) {
        EXPECT_EQ(colours_at(screen, 13, column), bright_white_on_blue) << "value, column " << column;
    }
    for (int column : {18, c.value_column - 2, value_end, 63}) {
        EXPECT_EQ(colours_at(screen, 13, column), black_on_white) << "label, column " << column;
    }
    // The header, the title bar and row 25 bright white on blue; cyan around.
    EXPECT_EQ(text_at(screen, 1, 33, 15), "ZOLB - VELMORAX");
    for (auto [row, column] : {std::pair{1, 1}, {1, 33}, {1, 80}, {6, 18}, {6, 63}, {24, 1}, {25, 1}, {25, 80}}) {
        EXPECT_EQ(colours_at(screen, row, column), bright_white_on_blue) << row << "," << column;
    }
    for (auto [row, column] : {std::pair{2, 1}, {6, 17}, {13, 64}, {15, 40}, {23, 80}}) {
        EXPECT_EQ(colours_at(screen, row, column), black_on_cyan) << row << "," << column;
    }
    expect_same_as_model(c.model_keys);

    run_.send(keys::enter);
    wait_for_menu();
    end_with_choice_five();
}

INSTANTIATE_TEST_SUITE_P(FourKinds, CalculatorInTerminal, ::testing::ValuesIn(calculations),
                         [](const ::testing::TestParamInfo<Calculation>& info) {
                             return std::string(info.param.name);
                         });

// ---- A refusal and the way back ------------------------------------------

TEST_F(CalculatorsPty, NegativeValueBeepsShowsTheMessageThenAsksAgain) {
    type({"2\r", 8, 18, " Capacitive Reactance (in ohms)=", 52});
    type({"-5\r", 8, 18, " Must be a positive value.                  ", 46, EmulatorCursorShape::underline, 9});
    const TerminalEmulator& screen = run_.screen();
    EXPECT_EQ(screen.bells(), 1);
    EXPECT_EQ(text_at(screen, 9, 18, 28), " Press <ENTER> to try agian.");
    EXPECT_EQ(colours_at(screen, 8, 18), black_on_white);
    EXPECT_EQ(colours_at(screen, 9, 45), black_on_white);
    // The message is shorter than the label: the rest of the row stays.
    EXPECT_EQ(text_at(screen, 8, 62, 2), "  ");
    EXPECT_EQ(colours_at(screen, 8, 62), black_on_white);
    EXPECT_EQ(screen.row_text(25), field_status);
    expect_same_as_model("2\r-5\r");

    // Whatever is typed at the prompt, an M included, only Enter counts.
    type({"M\r", 8, 18, " Capacitive Reactance (in ohms)=              ", 52});
    EXPECT_EQ(text_at(screen, 9, 18, 46), std::string(46, ' '));
    EXPECT_EQ(screen.bells(), 1);
    expect_same_as_model("2\r-5\rM\r");

    run_.send("M\r");
    wait_for_menu();
    end_with_choice_five();
}

// ---- M from a field goes back to the menu at once ------------------------

struct Escape {
    std::string_view choice;
    Step field;              // the field asked for after the choice
    std::string_view entry;  // begins with m or M
};

TEST_F(CalculatorsPty, MFromAFieldOfEachCalculatorGoesBackToTheMenu) {
    const Escape escapes[] = {
        {"1\r", {"", 9, 18, " Select <p>icofarads or <u>microfarads.", 36, EmulatorCursorShape::underline, 8}, "M\r"},
        {"1\r", {"u\r", 8, 18, " Capacitance (in microfarads)=", 50}, "m\r"},
        {"2\r", {"159\r", 10, 18, " Frequency (in hertz)=", 42}, "menu\r"},
        {"3\r", {"", 8, 18, " Inductance (in henerys)=", 45}, "   Main\r"},
        {"4\r", {"6.2832\r", 10, 18, " Frequency (in hertz)=", 42}, "m1000\r"},
    };
    for (const Escape& escape : escapes) {
        SCOPED_TRACE(::testing::PrintToString(std::string(escape.choice) + std::string(escape.field.keys) +
                                              std::string(escape.entry)));
        Step field = escape.field;
        field.keys = joined({escape.choice, escape.field.keys});
        ASSERT_NO_FATAL_FAILURE(type(field));
        run_.send(escape.entry);
        ASSERT_NO_FATAL_FAILURE(wait_for_menu());
    }
    EXPECT_EQ(run_.screen().bells(), 0);
    end_with_choice_five();
}

}  // namespace
