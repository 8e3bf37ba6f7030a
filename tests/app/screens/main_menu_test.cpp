// The main menu, the invalid-choice notice and the menu table: a choice is
// recognised only by its exact numeric value.

#include <algorithm>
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

constexpr std::string_view menu_title = "               MAIN MENU              ";
// Fills columns 17 to 57 exactly. It also marks the cases in the choice table that expect a
// refusal instead of a calculator.
constexpr std::string_view notice = "You must select 1 to 5 from the MAIN MENU";

// The calculator's title bar without the blanks around the title.
std::string title_bar(const ScreenCapture& capture) {
    std::string text = trimmed(captured_text(capture, 6, 18, 63));
    // On a blank row find_first_not_of gives npos. The min turns that into the text's length, so
    // substr returns an empty string instead of throwing.
    return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

TEST(MainMenu, MatchesGoldenScreen) {
    EXPECT_TRUE(matches_golden_screen("main_menu", run_program_with_keys("\r").capture));
}

// No Enter is sent, so the line is still being typed. The digits take columns 41 to 45, and column
// 46 keeps its old colours because only typed cells change.
TEST(MainMenu, TypingRunsPastTheThreeColumnBoxInBrightWhiteOnBlue) {
    const auto capture = run_program_with_keys("\r12345").capture;
    EXPECT_EQ(captured_text(capture, 19, 41, 45), "12345");
    EXPECT_EQ(captured_attribute(capture, 19, 45), 0x1F);
    EXPECT_EQ(captured_attribute(capture, 19, 46), 0x70);
}

// The second Enter dismisses the notice. Using the same stored screen as the first visit proves
// that nothing of the notice or of the typed 6 is left.
TEST(MainMenu, IsPaintedAgainTheSameAfterTheNotice) {
    EXPECT_TRUE(matches_golden_screen("main_menu", run_program_with_keys("\r6\r\r").capture));
}

TEST(InvalidChoice, MatchesGoldenScreenAndRingsOnce) {
    const auto capture = run_program_with_keys("\r6\r").capture;
    EXPECT_TRUE(matches_golden_screen("invalid_choice", capture));
    EXPECT_EQ(capture.bells, 1);
}

// The 1 would open a calculator at the menu. Here the line only dismisses the notice.
TEST(InvalidChoice, ATypedLineAtTheNoticeIsIgnored) {
    const auto capture = run_program_with_keys("\r6\r1\r").capture;
    EXPECT_EQ(captured_text(capture, 6, 21, 58), menu_title);
}

struct ChoiceCase {
    std::string_view typed;
    std::string_view shows;  // the title bar of the calculator, or the notice
};

// Written without padding, because title_bar strips the blanks on both sides before the
// comparison.
const char* const capacitive = "FIND CAPACITIVE REACTANCE";
const char* const capacitance = "FIND CAPACITANCE";
const char* const inductive = "FIND INDUCTIVE REACTANCE";
const char* const inductance = "FIND INDUCTANCE";

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class MenuChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MenuChoice, RunsWhatTheMenuTableGivesForItsValue) {
    const ChoiceCase& c = GetParam();
    std::string keys = "\r";
    keys.append(c.typed).append("\r");
    const auto capture = run_program_with_keys(keys).capture;
    // The notice and a calculator's title are on different rows, so the expected text decides
    // where to look.
    if (c.shows == notice) {
        EXPECT_EQ(captured_text(capture, 11, 17, 57), notice);
    } else {
        EXPECT_EQ(title_bar(capture), c.shows);
    }
}

// The text is read as a number first: "1abc" gives 1, "&H1" is hexadecimal 1, and "two" and an
// empty line give 0. The value is then matched without rounding. 4.9999999999 would become 5 if
// held as a Single, and would end the program instead of showing the notice.
INSTANTIATE_TEST_SUITE_P(
    Codes, MenuChoice,
    ::testing::Values(ChoiceCase{"1", capacitive}, ChoiceCase{"01", capacitive}, ChoiceCase{"1.0", capacitive},
                      ChoiceCase{"1abc", capacitive}, ChoiceCase{"  1", capacitive},
                      ChoiceCase{"1e0", capacitive}, ChoiceCase{"&H1", capacitive},
                      ChoiceCase{"2", capacitance}, ChoiceCase{"2.0", capacitance}, ChoiceCase{"3", inductive},
                      ChoiceCase{"4", inductance}, ChoiceCase{"1.5", notice}, ChoiceCase{"0", notice},
                      ChoiceCase{"6", notice}, ChoiceCase{"12%", notice}, ChoiceCase{"two", notice},
                      ChoiceCase{"", notice}, ChoiceCase{"-1", notice}, ChoiceCase{"1.0000001", notice},
                      ChoiceCase{"4.9999999999", notice}));

TEST(MenuChoice, FiveClearsTheScreenToBlueAndEndsWithStatus0) {
    const auto run = run_program_with_keys("\r5\r");
    // No capture is taken because the program ends by itself instead of waiting for more keys.
    EXPECT_FALSE(run.capture.taken);
    EXPECT_EQ(run.exit_status, 0);
    for (const platform::Cell& cell : run.final_cells) {
        // ASSERT stops at the first wrong cell, where EXPECT would report each one on the screen.
        ASSERT_EQ(cell, (platform::Cell{' ', 0x1F}));
    }
    EXPECT_EQ(run.output, "");
}

TEST(MenuChoice, FiveAsAFractionlessDecimalEndsToo) {
    EXPECT_EQ(run_program_with_keys("\r5.000\r").exit_status, 0);
}

// A percent sign marks an integer, so 1.5% contradicts itself and ends the program, whereas 12% is
// a valid number and only brings up the notice.
TEST(MenuChoice, AFractionWithAPercentSignEndsWithTypeMismatch) {
    const auto run = run_program_with_keys("\r1.5%\r");
    EXPECT_EQ(run.exit_status, 255);
    std::string screen;
    for (const platform::Cell& cell : run.final_cells) {
        screen.push_back(static_cast<char>(cell.character));
    }
    EXPECT_NE(screen.find("Type mismatch in module VELMORAX at address "), std::string::npos);
}

TEST(MenuChoice, AnUnquotedCommaIsAskedForAgainBeforeTheLoopSeesIt) {
    // Enter on row 19 goes to row 20; the message lands on row 21 and the
    // new line is typed on row 22, column 1.
    const auto capture = run_program_with_keys("\r1,5\r").capture;
    EXPECT_EQ(trimmed(captured_text(capture, 21)), "Redo from start");
    EXPECT_EQ(capture.cursor_row, 22);
    EXPECT_EQ(capture.cursor_column, 1);
    // The line typed after the message replaces the refused one entirely, so 2 opens the second
    // calculator and nothing of "1,5" counts.
    const auto then_two = run_program_with_keys("\r1,5\r2\r").capture;
    EXPECT_EQ(captured_text(then_two, 6, 18, 63), "               FIND CAPACITANCE               ");
}

// The notice's choice is still held while it is shown, and gone once the
// loop comes round again: the input then ends at the menu.
TEST(MainLoop, EveryPassStartsFromEmptyModuleValues) {
    // The keys run out while the notice waits, which ends the run with status 255 and leaves the
    // values of that pass to be looked at.
    const auto at_the_notice = run_program_with_keys("\r7\r");
    EXPECT_EQ(at_the_notice.exit_status, 255);
    EXPECT_EQ(at_the_notice.module_values.menu_choice_text, "7");
    EXPECT_EQ(at_the_notice.module_values.menu_choice, 7.0);
    // One more Enter dismisses the notice and starts the next pass. Both "hello" from the title
    // screen and the 7 are gone by the time the menu asks again.
    const auto run = run_program_with_keys("hello\r7\r\r");
    EXPECT_EQ(run.exit_status, 255);
    EXPECT_EQ(run.module_values.title_reply, "");
    EXPECT_EQ(run.module_values.menu_choice_text, "");
    EXPECT_EQ(run.module_values.menu_choice, 0.0);
}

}  // namespace
