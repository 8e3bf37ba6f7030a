// The real program in terminals smaller than its 80x25 screen (the 80x24
// of most terminal windows, and 60x20): the prompt row and the cursor stay
// in view on the title screen, the menu, a calculator and its result; at
// 80x24 every screen shows rows 2 to 25 whatever the screens before it; the
// columns follow the cursor; and a window shrunk to 24 rows while typing
// goes on working. Each screen is checked cell by cell against the
// in-process model for the same keys, as the smaller terminal shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "support/golden_screen.h"
#include "support/pty_runner.h"
#include "support/screen_journey.h"
#include "support/terminal_given_back.h"

namespace {

using testing_support::ExpectedView;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::ScreenCapture;
using testing_support::TerminalEmulator;
namespace keys = testing_support::keys;

ScreenCapture model_after(std::string_view typed) {
    testing_support::ProgramRun run = testing_support::run_program_with_keys(typed);
    EXPECT_TRUE(run.capture.taken) << "no wait for a key after " << ::testing::PrintToString(typed);
    return run.capture;
}

// Waits until the terminal shows the model through `view` with the cursor
// where the view puts it.
::testing::AssertionResult shows(PtyRunner& run, const ScreenCapture& model, const ExpectedView& view) {
    auto cursor_at = view.terminal_cell(model.cursor_row, std::min(model.cursor_column, 80));
    if (!cursor_at) {
        return ::testing::AssertionFailure() << "the view does not hold the cursor " << model.cursor_row << ","
                                             << model.cursor_column;
    }
    bool shown = run.wait_for([&](const TerminalEmulator& screen) {
        return testing_support::shows_view(screen, model.cells, view) && screen.cursor().visible &&
               screen.cursor().row == cursor_at->first && screen.cursor().column == cursor_at->second;
    });
    if (shown) {
        return ::testing::AssertionSuccess();
    }
    testing_support::EmulatorCursor cursor = run.screen().cursor();
    return ::testing::AssertionFailure() << testing_support::shows_view(run.screen(), model.cells, view).message()
                                         << "; cursor at " << cursor.row << "," << cursor.column << " visible "
                                         << cursor.visible << " instead of " << cursor_at->first << ","
                                         << cursor_at->second << "\n"
                                         << run.screen_dump();
}

struct WindowCase {
    int rows;
    int columns;
    int first_row_shown;             // the model row on the terminal's first row
    std::string_view calculator_status;  // what of row 25 fits during field entry
    std::string_view result_prompt;      // and on the result screen
    int result_first_column;             // the model column on the first column there
};

class SmallWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    void start(PtyRunner& run) {
        std::string why;
        ASSERT_TRUE(run.start(&why)) << why;
    }
};

TEST_P(SmallWindow, TheTitleMenuCalculatorAndResultKeepTheirPromptRowAndCursorInView) {
    const WindowCase& c = GetParam();
    PtyOptions options;
    options.rows = c.rows;
    options.columns = c.columns;
    PtyRunner run(options);
    start(run);
    ExpectedView view(c.rows, c.columns);
    ASSERT_EQ(view.model_cell(1, 1).value().first, c.first_row_shown);
    ASSERT_EQ(view.model_cell(c.rows, 1).value().first, 25);

    struct Screen {
        std::string_view keys;  // typed since the start
        std::string_view last_row;
    };
    const Screen screens[] = {
        {"", "Press <ENTER> to continue."},
        {"\r", "Make a selection from the MAIN MENU"},
        {"\r2\r", c.calculator_status},
        {"\r2\r159\r1000\r", c.result_prompt},
    };
    std::string typed;
    for (const Screen& screen : screens) {
        run.send(std::string(screen.keys).substr(typed.size()));
        typed = screen.keys;
        ScreenCapture model = model_after(screen.keys);
        view.follow(model.cursor_row, model.cursor_column, true);
        ASSERT_TRUE(shows(run, model, view)) << "after " << ::testing::PrintToString(typed);
        EXPECT_NE(run.screen().row_text(c.rows).find(screen.last_row), std::string::npos)
            << "the last row: " << run.screen().row_text(c.rows);
    }
    // The result waits with the cursor at the end of row 25.
    EXPECT_EQ(view.model_cell(1, 1).value().second, c.result_first_column);
    EXPECT_NE(run.screen().find_text("Capacitance=  1 uf"), std::nullopt) << run.screen_dump();
    run.send("\r5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallWindow,
    ::testing::Values(WindowCase{24, 80, 2, "<M> for MAIN MENU", "Press <ENTER> to return to the MAIN MENU.", 1},
                      WindowCase{20, 60, 6, "Provide the required parameters then <ENTER>;",
                                 "Press <ENTER> to return to the MAIN", 21}),
    [](const auto& info) { return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows); });

// The invalid-choice notice presents its bell with the hidden cursor at the
// top left, where its clear left it: the screens after it must not show
// row 1 in place of row 24.
TEST(SmallWindow, At24RowsEveryScreenShowsRows2To25WhateverCameBefore) {
    PtyOptions options;
    options.rows = 24;
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    const ExpectedView rows_2_to_25(24, 80);
    ASSERT_EQ(rows_2_to_25.model_cell(1, 1).value().first, 2);
    std::string typed;
    for (const auto& screen : testing_support::invalid_choice_then_calculation) {
        run.send(std::string(screen.keys).substr(typed.size()));
        typed = screen.keys;
        ASSERT_TRUE(shows(run, model_after(screen.keys), rows_2_to_25)) << screen.what;
    }
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

TEST(SmallWindow, TheColumnsFollowTheCursorAndStayWhileItIsInView) {
    PtyOptions options;
    options.rows = 20;
    options.columns = 60;
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ExpectedView view(20, 60);
    ASSERT_TRUE(shows(run, model_after(""), view));
    const std::string digits = "1234567890123456789012";  // the cursor ends on column 63
    std::string typed = "\r" + digits;
    run.send(typed);
    ScreenCapture model = model_after(typed);
    ASSERT_EQ(model.cursor_column, 63);
    view.follow(model.cursor_row, model.cursor_column, true);
    ASSERT_TRUE(shows(run, model, view));
    EXPECT_EQ(run.screen().cursor().column, 60);
    EXPECT_EQ(view.model_cell(1, 1).value().second, 4) << "columns 4 to 63";
    // Back within the window: it stays where it is. (Backspace is code 8
    // to the in-process keyboard.)
    run.send(std::string(5, '\x7f'));
    model = model_after(typed + std::string(5, '\b'));
    view.follow(model.cursor_row, model.cursor_column, true);
    EXPECT_EQ(view.model_cell(1, 1).value().second, 4);
    ASSERT_TRUE(shows(run, model, view));
    EXPECT_EQ(run.screen().cursor().column, 55);
    // Clear the line and end.
    for (std::size_t i = 5; i < digits.size(); ++i) {
        run.send(keys::backspace);
    }
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
}

TEST(SmallWindow, ShrinkingTo24RowsWhileTypingKeepsTheTypedTextAndTheCursorInView) {
    PtyRunner run;
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send("\r12");
    ASSERT_TRUE(run.wait_for_row(19, "Selection is  12")) << run.screen_dump();
    run.resize(24, 80);
    ASSERT_TRUE(shows(run, model_after("\r12"), ExpectedView(24, 80)));
    EXPECT_EQ(run.screen().cursor().row, 18);
    EXPECT_EQ(run.screen().cursor().column, 43);
    run.send("3");
    ASSERT_TRUE(shows(run, model_after("\r123"), ExpectedView(24, 80)));
    EXPECT_NE(run.screen().row_text(18).find("Selection is  123"), std::string::npos) << run.screen_dump();
    run.send(std::string(3, '\x7f') + "5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

}  // namespace
