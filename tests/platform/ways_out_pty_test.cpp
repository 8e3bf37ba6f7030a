// Every way out of the real program under a pseudo-terminal: the exit
// status, and the terminal given back exactly (settings, cursor, auto-wrap,
// colours) with the last screen still on it. Also a resize in the middle
// of typing, and terminals smaller and larger than the screen.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ExitResult;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::TerminalEmulator;
namespace keys = testing_support::keys;
using testing_support::expect_terminal_given_back;

// On the title screen, and inside a terminal of 60 by 20 too.
constexpr std::string_view title_text = "This program computes capacitive";
constexpr std::string_view key_pause_text = "Hit any key to return to system";

class WaysOut : public ::testing::Test {
protected:
    void start(const PtyOptions& options = {}) {
        run_.emplace(options);
        std::string why;
        ASSERT_TRUE(run_->start(&why)) << why;
        ASSERT_TRUE(run_->wait_for_text(title_text)) << run_->screen_dump();
    }
    // Where a model row shows: a smaller terminal shows rows 1 to 24
    // through a window, which these screens leave where it starts.
    int shown_row(int row) const {
        const testing_support::ExpectedView view(run_->screen().rows(), run_->screen().columns());
        return view.terminal_cell(row, 1).value().first;
    }
    void to_menu() {
        run_->send(keys::enter);
        ASSERT_TRUE(run_->wait_for_row(shown_row(19), "Selection is")) << run_->screen_dump();
    }
    // Choice 2 up to its first field, the reactance.
    void to_reactance_field() {
        to_menu();
        run_->send("2\r");
        ASSERT_TRUE(run_->wait_for_row(8, "Capacitive Reactance (in ohms)=")) << run_->screen_dump();
    }
    // The key pause is up and holds the program until a key comes; keys
    // typed during its short delay are thrown away, so wait that out.
    void answer_key_pause() {
        ASSERT_TRUE(run_->wait_for_text(key_pause_text)) << run_->screen_dump();
        run_->settle(400ms);
        ASSERT_TRUE(run_->running()) << "ended without waiting for a key";
        run_->send("x");
    }
    ExitResult wait_exit() {
        auto result = run_->wait_exit();
        EXPECT_TRUE(result.has_value()) << "still running\n" << run_->screen_dump();
        return result.value_or(ExitResult{});
    }
    bool shows(std::string_view text) const { return run_->screen().find_text(text).has_value(); }

    std::optional<PtyRunner> run_;
};

TEST_F(WaysOut, MenuChoiceFiveEndsWithStatusZeroOnABlueScreen) {
    start();
    to_menu();
    run_->send("5\r");
    EXPECT_EQ(wait_exit(), testing_support::exited_with(0));
    expect_terminal_given_back(*run_);
    // The screen was cleared to blue just before the end, and stays so.
    auto colours = testing_support::pc_colours(run_->screen().cell(10, 40));
    ASSERT_TRUE(colours.has_value());
    EXPECT_EQ(colours->background, 1);
    EXPECT_FALSE(shows("Selection is"));
}

TEST_F(WaysOut, CtrlCDuringAFieldBreaksAfterTheTypedTextAndEndsWithZeroAfterAKey) {
    start();
    to_reactance_field();
    run_->send("12");
    run_->send(keys::ctrl_c);
    ASSERT_TRUE(run_->wait_for_text(key_pause_text)) << run_->screen_dump();
    auto at = run_->screen().find_text("12*Break*");
    ASSERT_TRUE(at.has_value()) << run_->screen_dump();
    EXPECT_EQ(*at, std::make_pair(8, 52));
    answer_key_pause();
    EXPECT_EQ(wait_exit(), testing_support::exited_with(0));
    expect_terminal_given_back(*run_);
    // The last screen stays, moved up a row for the shell's prompt.
    EXPECT_TRUE(shows("12*Break*"));
    EXPECT_TRUE(shows("Capacitive Reactance (in ohms)="));
}

TEST_F(WaysOut, OverflowReportWaitsForAKeyAndEndsWith255) {
    start();
    to_reactance_field();
    run_->send("4E38\r");
    ASSERT_TRUE(run_->wait_for_text("Overflow in module VELMORAX at address ")) << run_->screen_dump();
    answer_key_pause();
    EXPECT_EQ(wait_exit(), testing_support::exited_with(255));
    expect_terminal_given_back(*run_);
    EXPECT_TRUE(shows("Overflow in module VELMORAX at address "));
    EXPECT_TRUE(shows(key_pause_text));
}

TEST_F(WaysOut, KeyLineLeftShownThenRowTwentyFiveIsAnIllegalFunctionCall) {
    start();
    to_menu();
    run_->send(keys::ctrl_t);
    ASSERT_TRUE(run_->wait_for_row(25, "1       2       3")) << run_->screen_dump();
    // The calculator's frame writes its status line on row 25.
    run_->send("1\r");
    ASSERT_TRUE(run_->wait_for_text("Illegal function call in module VELMORAX at address "))
        << run_->screen_dump();
    answer_key_pause();
    EXPECT_EQ(wait_exit(), testing_support::exited_with(255));
    expect_terminal_given_back(*run_);
    EXPECT_TRUE(shows("ZOLB - VELMORAX"));
}

class WaysOutBySignal : public WaysOut, public ::testing::WithParamInterface<int> {};

TEST_P(WaysOutBySignal, WhileTypingGivesTheTerminalBackAndDiesByTheSignal) {
    start();
    to_reactance_field();
    run_->send("12");
    ASSERT_TRUE(run_->wait_for_row(8, "12")) << run_->screen_dump();
    run_->send_signal(GetParam());
    EXPECT_EQ(wait_exit(), testing_support::killed_by(GetParam()));
    expect_terminal_given_back(*run_);
    EXPECT_TRUE(shows("Capacitive Reactance (in ohms)="));
}

INSTANTIATE_TEST_SUITE_P(Signals, WaysOutBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(WaysOut, TerminalClosingUnderTheProgramEndsItWithinASecond) {
    start();
    to_reactance_field();
    run_->send("12");
    ASSERT_TRUE(run_->wait_for_row(8, "12")) << run_->screen_dump();
    run_->hang_up();
    auto result = run_->wait_exit(1s);
    ASSERT_TRUE(result.has_value()) << "still running a second after the hang-up";
    // Either the hang-up signal, or the end of the terminal's input.
    EXPECT_TRUE(*result == testing_support::killed_by(SIGHUP) || *result == testing_support::exited_with(255))
        << *result;
}

TEST_F(WaysOut, ResizeWhileTypingRepaintsTheWholeScreenAndTypingGoesOn) {
    start();
    to_reactance_field();
    run_->send("12");
    ASSERT_TRUE(run_->wait_for_row(8, "12")) << run_->screen_dump();
    run_->resize(30, 100);
    auto repainted = [](const TerminalEmulator& screen) {
        return screen.row_text(1).find("ZOLB - VELMORAX") != std::string::npos &&
               screen.row_text(6).find("FIND CAPACITANCE") != std::string::npos &&
               screen.row_text(8).find("Capacitive Reactance (in ohms)=  12") != std::string::npos &&
               screen.row_text(25).find("<M> for MAIN MENU") != std::string::npos;
    };
    ASSERT_TRUE(run_->wait_for(repainted)) << run_->screen_dump();
    // Nothing is drawn outside the 80 by 25 screen.
    EXPECT_EQ(run_->screen().row_text_trimmed(26), "");
    EXPECT_EQ(run_->screen().row_text(10).substr(80).find_first_not_of(' '), std::string::npos);
    // The line is still being edited: 12 becomes 159.
    run_->send(std::string(keys::backspace) + std::string(keys::backspace) + "159\r1000\r");
    ASSERT_TRUE(run_->wait_for_row(13, "Capacitance=  1 uf")) << run_->screen_dump();
    run_->send("\r");
    ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
    run_->send("5\r");
    EXPECT_EQ(wait_exit(), testing_support::exited_with(0));
    expect_terminal_given_back(*run_);
}

struct TerminalSize {
    int rows;
    int columns;
};

class WaysOutOnSize : public WaysOut, public ::testing::WithParamInterface<TerminalSize> {};

TEST_P(WaysOutOnSize, ACalculationWorksAndChoiceFiveEnds) {
    PtyOptions options;
    options.rows = GetParam().rows;
    options.columns = GetParam().columns;
    start(options);
    to_menu();
    run_->send("2\r159\r1000\r");
    ASSERT_TRUE(run_->wait_for_row(shown_row(13), "Capacitance=  1 uf")) << run_->screen_dump();
    run_->send("\r");
    ASSERT_TRUE(run_->wait_for_row(shown_row(19), "Selection is")) << run_->screen_dump();
    run_->send("5\r");
    EXPECT_EQ(wait_exit(), testing_support::exited_with(0));
    expect_terminal_given_back(*run_);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WaysOutOnSize, ::testing::Values(TerminalSize{20, 60}, TerminalSize{43, 132}),
                         [](const ::testing::TestParamInfo<TerminalSize>& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

}  // namespace
