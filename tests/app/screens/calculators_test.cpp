// The four calculators: their frames, results, refusals, the M escape and
// the redo of a field, checked on the whole screen model.

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/trimmed.h"

namespace {

using testing_support::captured_attribute;
using testing_support::captured_text;
using testing_support::matches_golden_screen;
using testing_support::run_program_with_keys;
using testing_support::ScreenCapture;
using testing_support::trimmed;

// Thirty-eight characters wide with its padding, which matches columns 21 to 58 exactly, so the
// blanks must stay as they are.
constexpr std::string_view menu_title = "               MAIN MENU              ";

// An exact comparison of row 6, padding included. Tests elsewhere in the suite use it to tell the
// menu from a calculator panel, whose title sits on the same row.
bool at_main_menu(const ScreenCapture& capture) { return captured_text(capture, 6, 21, 58) == menu_title; }

// ---- Golden screens --------------------------------------------------------

struct GoldenCase {
    // Serves twice: as the name of the stored screen and as the GoogleTest parameter name. It
    // therefore has to be unique and made only of letters, digits and underscores.
    std::string_view name;
    std::string_view keys;  // after the title screen's Enter
    // Each refusal in the table expects one bell. The frames, the results and the redo case expect
    // none.
    int bells;              // sounded up to the capture
};

// GoogleTest finds this overload through the parameter's namespace. Without it a failing case
// would be printed as a dump of raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class CalculatorScreen : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(CalculatorScreen, MatchesGoldenScreen) {
    const GoldenCase& c = GetParam();
    // The leading Enter leaves the title screen. Both parts are made into std::string because a
    // literal and a string_view can't simply be joined with +.
    const auto capture = run_program_with_keys(std::string("\r") + std::string(c.keys)).capture;
    EXPECT_TRUE(matches_golden_screen(c.name, capture));
    EXPECT_EQ(capture.bells, c.bells);
}

// The keys stop at the moment to be looked at: "1\r" leaves the first calculator waiting at its
// unit field, while "1\ru\r1\r1000\r" answers all its fields and waits at the closing prompt.
// Adding a case also needs a stored screen of the same name.
INSTANTIATE_TEST_SUITE_P(
    Screens, CalculatorScreen,
    ::testing::Values(
        GoldenCase{"capacitive_reactance_frame", "1\r", 0},
        GoldenCase{"capacitance_frame", "2\r", 0},
        GoldenCase{"inductive_reactance_frame", "3\r", 0},
        GoldenCase{"inductance_frame", "4\r", 0},
        GoldenCase{"capacitive_reactance_capacitance_field", "1\ru\r", 0},
        GoldenCase{"capacitive_reactance_result", "1\ru\r1\r1000\r", 0},
        GoldenCase{"capacitance_result", "2\r159\r1000\r", 0},
        GoldenCase{"inductive_reactance_result", "3\r1\r60\r", 0},
        GoldenCase{"inductance_result", "4\r6.2832\r1E6\r", 0},
        GoldenCase{"unit_refusal", "1\rf\r", 1},
        GoldenCase{"capacitance_zero", "1\rp\r0\r", 1},
        GoldenCase{"capacitance_negative", "1\rp\r-3\r", 1},
        GoldenCase{"reactance_negative", "2\r-5\r", 1},
        GoldenCase{"reactance_zero", "2\r-0\r", 1},
        GoldenCase{"frequency_negative", "2\r159\r-5\r", 1},
        GoldenCase{"frequency_zero", "2\r159\r\r", 1},
        GoldenCase{"field_redo", "2\r1,5\r", 0}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// ---- Results ---------------------------------------------------------------

struct ResultCase {
    std::string_view keys;   // after the title screen's Enter
    // The column depends on the calculator because the labels differ in length: 38 for both
    // reactances, 40 for capacitance and 39 for inductance.
    int value_column;        // two columns after the label's "="
    // The blank at the front belongs to the expected text, since only trailing blanks are cut off.
    std::string_view shown;  // from the value column, trailing blanks removed
};

// PrintToString escapes the carriage returns, so a failing case reads as "2\r159\r" instead of
// moving the terminal's cursor.
void PrintTo(const ResultCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.keys); }

class CalculatorResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(CalculatorResult, ShowsTheScaledValueAndItsUnit) {
    const ResultCase& c = GetParam();
    const auto capture = run_program_with_keys(std::string("\r") + std::string(c.keys)).capture;
    // Reads on to column 80, so anything left over after the unit makes the comparison fail too.
    EXPECT_EQ(trimmed(captured_text(capture, 13, c.value_column, 80)), c.shown);
    EXPECT_EQ(captured_attribute(capture, 13, c.value_column), 0x1F);
    // The closing prompt waits at the end of row 25.
    EXPECT_EQ(capture.cursor_row, 25);
    EXPECT_EQ(capture.cursor_column, 80);
}

// The expected figures follow .159 / (f * C) and 6.2832 * f * L. For 100 pF at 1000 Hz that is
// .159 / 1E-7 = 1590000, over 999999, hence 1.59 M. In the 1E40 pF case .159 / 1E28 is 1.59E-29
// ohms, shown times 1000. A capacitance of 5E-9 is below 9E-9 and comes out as 5000 pf, while
// exactly 0.01 still counts as uf. An inductance above 1E8 goes back to plain Henerys. \xEA is the
// omega of code page 437, and unit spellings are compared letter by letter.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CalculatorResult,
    ::testing::Values(
        // Capacitive reactance: limits 1, 999 and 999999.
        ResultCase{"1\rp\r100\r1000\r", 38, " 1.59 M\xEA"},
        ResultCase{"1\ru\r1\r1000\r", 38, " 159 \xEA"},
        ResultCase{"1\ru\r1\r1E6\r", 38, " 159 mili\xEA"},
        ResultCase{"1\ru\r1\r1\r", 38, " 159 K\xEA"},
        ResultCase{"1\rP\r100\r1000\r", 38, " 1.59 M\xEA"},
        ResultCase{"1\rpico\r100\r1000\r", 38, " 1.59 M\xEA"},
        ResultCase{"1\ruF\r1\r1000\r", 38, " 159 \xEA"},
        // Scaled before it is stored: 1E40 pF is 1E28 farads.
        ResultCase{"1\rp\r1E40\r1\r", 38, " 1.59E-26 mili\xEA"},
        // Capacitance: limits 9E-9 and 0.01.
        ResultCase{"2\r159\r1000\r", 40, " 1 uf"},
        ResultCase{"2\r1\r1\r", 40, " .159 farads"},
        ResultCase{"2\r1E6\r1000\r", 40, " 159 pf"},
        ResultCase{"2\r31800\r1000\r", 40, " 5000 pf"},
        ResultCase{"2\r15.9\r1\r", 40, " 10000 uf"},  // exactly the Single 0.01
        ResultCase{"2\r3.4E38\r1\r", 40, " 4.676469E-28 pf"},
        // Inductive reactance.
        ResultCase{"3\r1\r60\r", 38, " 376.992 \xEA"},
        ResultCase{"3\r.001\r100\r", 38, " 628.3201 mili\xEA"},
        ResultCase{"3\r10\r1E5\r", 38, " 6.2832 M\xEA"},
        ResultCase{"3\r159154.421875\r1\r", 38, " 999.999 K\xEA"},  // exactly 999999, the kilohm limit
        // Inductance: limits 0.000999, 1, 999 and 1E8.
        ResultCase{"4\r376.992\r60\r", 39, " 1 Henerys"},
        ResultCase{"4\r6.2832\r1E6\r", 39, " 1 uh"},
        ResultCase{"4\r6.2832\r1000\r", 39, " 1 mh"},
        ResultCase{"4\r6.2832E4\r1\r", 39, " 10 Kh"},
        ResultCase{"4\r6.2832E9\r1\r", 39, " 1E+09 Henerys"}));

// The closing prompt doesn't tell an M from a bare Enter: either way the line ends the calculator.
TEST(CalculatorResult, EnterAtTheClosingPromptGoesBackToTheMenu) {
    EXPECT_TRUE(at_main_menu(run_program_with_keys("\r2\r159\r1000\r\r").capture));
    EXPECT_TRUE(at_main_menu(run_program_with_keys("\r2\r159\r1000\rM\r").capture));
}

// ---- Refusals --------------------------------------------------------------

struct RefusalCase {
    std::string_view keys;  // after the title screen's Enter
    // Row 8 for a calculator's first value and for the unit, row 10 for the value after it.
    int row;                // the field row; the prompt is on the row below
    // The trailing blanks are part of the check, because they show how far the message overwrites
    // the field's label.
    std::string_view message;
    std::string_view prompt;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.keys); }

class FieldRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Texts start at column 18, so 17 plus the length is the last column, inclusive. The 28 characters
// of try_agian fill columns 18 to 45 and leave the cursor at 46.
TEST_P(FieldRefusal, BeepsShowsTheMessageAndWaitsAtThePrompt) {
    const RefusalCase& c = GetParam();
    const auto capture = run_program_with_keys(std::string("\r") + std::string(c.keys)).capture;
    EXPECT_EQ(capture.bells, 1);
    EXPECT_EQ(captured_text(capture, c.row, 18, 17 + static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(captured_text(capture, c.row + 1, 18, 17 + static_cast<int>(c.prompt.size())), c.prompt);
    EXPECT_EQ(captured_attribute(capture, c.row, 18), 0x70);
    EXPECT_EQ(capture.cursor_row, c.row + 1);
    EXPECT_EQ(capture.cursor_column, 18 + static_cast<int>(c.prompt.size()));
}

// Compares two runs instead of a stored screen: one stops when the field is first asked for, the
// other goes through the refusal and back. Equal cells and cursor mean that no trace of the
// message, the prompt or the refused entry remains.
TEST_P(FieldRefusal, EnterAtThePromptAsksForTheFieldAgainOnARepaintedPanel) {
    const RefusalCase& c = GetParam();
    // The search starts at size - 2 to step over the final Enter. "1\ru\r1\r-5\r" becomes
    // "1\ru\r1\r", and an empty entry such as "2\r\r" becomes "2\r". The keys must end in an Enter
    // and hold an earlier one, or everything would be erased.
    std::string before_value = std::string(c.keys);
    // The keys up to the refused entry's own line.
    before_value.erase(before_value.find_last_of('\r', before_value.size() - 2) + 1);
    const auto asked = run_program_with_keys("\r" + before_value).capture;
    // The word typed at the prompt must leave no mark either, as the comparison covers the whole
    // screen.
    const auto asked_again = run_program_with_keys(std::string("\r") + std::string(c.keys) + "anything\r").capture;
    EXPECT_EQ(asked_again.cells, asked.cells);
    EXPECT_EQ(asked_again.cursor_row, asked.cursor_row);
    EXPECT_EQ(asked_again.cursor_column, asked.cursor_column);
}

// Shared by the cases that expect this exact wording. The unit refusal pads its prompt with
// blanks, and some second fields word it differently, so those cases spell theirs out.
constexpr std::string_view try_agian = " Press <ENTER> to try agian.";
constexpr std::string_view first_negative = " Must be a positive value.                  ";
constexpr std::string_view first_zero = " Can't be 0.                                ";

// Zero and negative are separate refusals. "-0" is not below zero, so it gets the zero message. An
// empty line and "abc" count as 0, and 1E-50 is too small for a Single and becomes 0 as well. The
// unit field refuses an empty line just as it refuses a wrong letter.
INSTANTIATE_TEST_SUITE_P(
    Messages, FieldRefusal,
    ::testing::Values(
        RefusalCase{"1\rf\r", 8, " You must type a <p> or an <u>.       ", " Press <ENTER> to try agian.          "},
        RefusalCase{"1\rn\r", 8, " You must type a <p> or an <u>.       ", " Press <ENTER> to try agian.          "},
        RefusalCase{"1\r\r", 8, " You must type a <p> or an <u>.       ", " Press <ENTER> to try agian.          "},
        RefusalCase{"1\rp\r0\r", 8, " Must be more then 0.                     ", try_agian},
        RefusalCase{"1\ru\r\r", 8, " Must be more then 0.                     ", try_agian},
        RefusalCase{"1\rp\r-3\r", 8, " Must be a positive value.                ", try_agian},
        RefusalCase{"1\rp\r1E-50\r", 8, " Must be more then 0.                     ", try_agian},
        RefusalCase{"2\r-5\r", 8, first_negative, try_agian},
        RefusalCase{"2\r-0\r", 8, first_zero, try_agian},
        RefusalCase{"2\r\r", 8, first_zero, try_agian},
        RefusalCase{"2\rabc\r", 8, first_zero, try_agian},
        RefusalCase{"2\r1E-50\r", 8, first_zero, try_agian},
        RefusalCase{"3\r-5\r", 8, first_negative, try_agian},
        RefusalCase{"3\r\r", 8, first_zero, try_agian},
        RefusalCase{"4\r-5\r", 8, first_negative, try_agian},
        RefusalCase{"4\r\r", 8, first_zero, try_agian},
        RefusalCase{"1\ru\r1\r-5\r", 10, " Must be a positive value.               ", " Press <ENTER> to try again."},
        RefusalCase{"1\ru\r1\r\r", 10, " Can't be 0.                           ", try_agian},
        RefusalCase{"2\r159\r-5\r", 10, " Must be a positive value.               ", " Press <ENTER> to try again."},
        RefusalCase{"2\r159\r-0\r", 10, " Can't be 0.                           ", try_agian},
        RefusalCase{"3\r1\r-1\r", 10, " Must be a positive value.               ", " Press <ENTER> to try again."},
        RefusalCase{"4\r1\r\r", 10, " Can't be 0.                           ", try_agian}));

// The M escape belongs to the fields, not to this prompt. The line only dismisses the refusal, and
// the label is back on row 8.
TEST(FieldRefusal, AnMTypedAtATryAgainPromptIsIgnored) {
    const auto capture = run_program_with_keys("\r2\r-5\rM\r").capture;
    EXPECT_FALSE(at_main_menu(capture));
    EXPECT_EQ(captured_text(capture, 8, 18, 63), " Capacitive Reactance (in ohms)=              ");
}

// ---- The unit step ---------------------------------------------------------

struct UnitCase {
    std::string_view typed;
    // Both names take eleven columns, so "picofarads " carries a blank to cover the last letter of
    // "microfarads".
    std::string_view shown;  // in the label's parentheses, columns 35 to 45
};

void PrintTo(const UnitCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class UnitStep : public ::testing::TestWithParam<UnitCase> {};

// The label starts at column 18 and " Capacitance (in " takes 17 columns, which puts the unit at
// 35. Row 9, where a refusal would show its prompt, has to be blank.
TEST_P(UnitStep, TheFirstLetterPicksTheUnitShownInTheLabel) {
    const UnitCase& c = GetParam();
    const auto capture = run_program_with_keys("\r1\r" + std::string(c.typed) + "\r").capture;
    EXPECT_EQ(captured_text(capture, 8, 18, 63), " Capacitance (in " + std::string(c.shown) + ")=                ");
    EXPECT_EQ(captured_attribute(capture, 8, 35), 0x70);
    EXPECT_EQ(trimmed(captured_text(capture, 9, 18, 63)), "");
    EXPECT_EQ(capture.cursor_row, 8);
    EXPECT_EQ(capture.cursor_column, 50);
}

// Leading blanks and case don't matter, and whatever follows the first letter is ignored.
INSTANTIATE_TEST_SUITE_P(Letters, UnitStep,
                         ::testing::Values(UnitCase{"p", "picofarads "}, UnitCase{"P", "picofarads "},
                                           UnitCase{"pF", "picofarads "}, UnitCase{"pico", "picofarads "},
                                           UnitCase{"  p", "picofarads "}, UnitCase{"u", "microfarads"},
                                           UnitCase{"U", "microfarads"}, UnitCase{"uF", "microfarads"}));

// ---- Back to the menu ------------------------------------------------------

class MenuEscape : public ::testing::TestWithParam<std::string_view> {};

// The bell count tells an escape from a refusal that happened to end at the menu.
TEST_P(MenuEscape, ReturnsToTheMainMenuAtOnce) {
    const auto capture = run_program_with_keys(std::string("\r") + std::string(GetParam())).capture;
    EXPECT_TRUE(at_main_menu(capture));
    EXPECT_EQ(capture.bells, 0);
}

// Like the unit, the escape is decided by the first letter after any blanks, so "menu" and "main"
// work too. At the unit field M must be taken as the escape before it can be refused as a wrong
// unit.
INSTANTIATE_TEST_SUITE_P(FromEveryField, MenuEscape,
                         ::testing::Values("1\rm\r", "1\rM\r", "1\rmenu\r", "1\rp\rM\r", "1\ru\rmain\r",
                                           "1\ru\r1\rm\r", "2\rM\r", "2\r  m\r", "2\r159\rMain\r", "3\rm\r",
                                           "3\r1\rM\r", "4\rmenu\r", "4\r1\rm\r"));

// The one bell comes from -5. The bare Enter dismisses the refusal, and the m is then typed into
// the field itself.
TEST(MenuEscape, StillWorksWhenTheFieldIsAskedAgainAfterARefusal) {
    const auto capture = run_program_with_keys("\r2\r-5\r\rm\r").capture;
    EXPECT_TRUE(at_main_menu(capture));
    EXPECT_EQ(capture.bells, 1);
}

// ---- Line input inside a field ---------------------------------------------

TEST(FieldRedo, TheValueTypedAfterRedoFromStartIsTheFieldsText) {
    // The field row is 8: Enter goes to row 9, the message lands on row 10
    // and the new line is typed from row 11, column 1, outside the panel.
    const auto asked = run_program_with_keys("\r2\r1,5\r").capture;
    EXPECT_EQ(trimmed(captured_text(asked, 10)), "Redo from start");
    EXPECT_EQ(asked.cursor_row, 11);
    EXPECT_EQ(asked.cursor_column, 1);
    // Only the second line counts: .159 / (159 * 1000) is 1E-6 farads, or 1 uf. Anything kept from
    // "1,5" would change the result.
    const auto accepted = run_program_with_keys("\r2\r1,5\r159\r1000\r").capture;
    EXPECT_EQ(trimmed(captured_text(accepted, 13, 40, 80)), " 1 uf");
}

// The minus and twenty fives make 21 characters. The value, about -5.6E19, is still within the
// Single range, so it is refused as negative instead of ending the program. The second Enter
// repaints the panel, and the nine fives in columns 64 to 72 survive.
TEST(FieldEntry, TextTypedBeyondColumn63StaysOnTheScreenAfterARefusal) {
    // Typed from column 52 to 72; the repainted label and box end at column 63.
    const auto capture = run_program_with_keys("\r2\r-" + std::string(20, '5') + "\r\r").capture;
    EXPECT_EQ(captured_text(capture, 8, 18, 63), " Capacitive Reactance (in ohms)=              ");
    EXPECT_EQ(captured_text(capture, 8, 64, 73), std::string(9, '5') + " ");
    EXPECT_EQ(captured_attribute(capture, 8, 64), 0x1F);
    EXPECT_EQ(captured_attribute(capture, 8, 73), 0x30);
}

// The largest Single is about 3.4028E38, so 3.5E38 fails where 3.4E38 is accepted in the results
// above. -1E39 shows that the range is checked before the sign: it ends the program and is never
// refused as negative.
TEST(FieldEntry, AValueBeyondTheSingleRangeEndsWithOverflow) {
    for (std::string_view keys : {"\r2\r4E38\r", "\r1\ru\r1\r-1E39\r", "\r3\r3.5E38\r"}) {
        const auto run = run_program_with_keys(keys);
        EXPECT_EQ(run.exit_status, 255) << keys;
        std::string screen;
        // Joining all cells into one string lets the message be found without fixing its row.
        for (const platform::Cell& cell : run.final_cells) {
            screen.push_back(static_cast<char>(cell.character));
        }
        // The text stops before the address, so the test doesn't depend on its value.
        EXPECT_NE(screen.find("Overflow in module VELMORAX at address "), std::string::npos) << keys;
    }
}

// Both entries are valid Singles above zero and pass the field checks. The overflow comes from the
// calculation, whose true result is about 1.59E59.
TEST(FieldEntry, AResultBeyondTheSingleRangeEndsWithOverflow) {
    const auto run = run_program_with_keys("\r2\r1E-30\r1E-30\r");
    EXPECT_EQ(run.exit_status, 255);
}

}  // namespace
