// The real program in terminals larger than its 80x25 screen: the screen
// stands at the top left, and no cell beyond it ever takes a colour of the
// program's, neither while it runs (every screen, the notice's blue screen,
// the repaint after a resize) nor after it ends.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/golden_screen.h"
#include "support/pty_runner.h"
#include "support/screen_journey.h"
#include "support/terminal_given_back.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::TerminalEmulator;

struct Size {
    int rows;
    int columns;
};

class LargeWindow : public ::testing::TestWithParam<Size> {};

TEST_P(LargeWindow, CellsBeyondTheScreenKeepTheDefaultColoursDuringTheRunAndAfter) {
    const Size size = GetParam();
    PtyOptions options;
    options.rows = size.rows;
    options.columns = size.columns;
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    std::string typed;
    for (const auto& screen : testing_support::invalid_choice_then_calculation) {
        run.send(std::string(screen.keys).substr(typed.size()));
        typed = screen.keys;
        testing_support::ProgramRun model = testing_support::run_program_with_keys(screen.keys);
        ASSERT_TRUE(run.wait_for([&](const TerminalEmulator& shown) {
            return static_cast<bool>(testing_support::shows_cells(shown, model.capture.cells));
        })) << screen.what << ": "
            << testing_support::shows_cells(run.screen(), model.capture.cells).message() << "\n"
            << run.screen_dump();
    }
    // A repaint at another size that is still larger, and back.
    run.resize(size.rows + 2, size.columns + 3);
    run.settle(100ms);
    run.resize(size.rows, size.columns);
    // 5 leaves the screen blue and ends.
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
    EXPECT_TRUE(testing_support::beyond_the_screen_untouched(run.screen(), platform::screen_rows))
        << "after the end\n"
        << run.screen_dump();

    // Everything the program sent, again, a little at a time: at no point
    // did a cell beyond the screen change. (The paint for the other size
    // addresses only the screen's own cells, so one size does for all.)
    TerminalEmulator replay(size.rows, size.columns);
    const std::string& output = run.output();
    constexpr std::size_t step = 64;
    for (std::size_t at = 0; at < output.size(); at += step) {
        replay.feed(std::string_view(output).substr(at, step));
        ASSERT_TRUE(testing_support::beyond_the_screen_untouched(replay, platform::screen_rows))
            << "after byte " << at + step;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeWindow, ::testing::Values(Size{30, 100}, Size{43, 132}, Size{25, 100}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

}  // namespace
