// The user's cursor shape after the real program: the shape the terminal
// reported comes back; where it gave no answer (tmux and GNU screen give
// none) the end asks for the terminal's own default, never for the steady
// block of terminfo Se.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtyRunner;

// The cursor-shape sequences (DECSCUSR) in what the program sent, in order.
std::vector<std::string> cursor_shapes_sent(const std::string& output) {
    std::vector<std::string> shapes;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
        std::size_t end = output.find_first_not_of("0123456789", at + 2);
        if (end != std::string::npos && output.compare(end, 2, " q") == 0) {
            shapes.push_back(output.substr(at, end + 2 - at));
        }
    }
    return shapes;
}

void run_title_then_end(PtyRunner& run) {
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send("\r");
    ASSERT_TRUE(run.wait_for_text("Make a selection from the MAIN MENU")) << run.screen_dump();
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

TEST(CursorShapePty, TheUsersSteadyBarComesBack) {
    PtyOptions options;
    options.terminal_setup = "\x1b[6 q";
    PtyRunner run(options);
    run_title_then_end(run);
    const std::vector<std::string> shapes = cursor_shapes_sent(run.output());
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.back(), "\x1b[6 q");
    EXPECT_EQ(run.screen().cursor().shape, testing_support::EmulatorCursorShape::bar);
    EXPECT_FALSE(run.screen().cursor().blinking);
}

// terminfo has Se (ESC [ 2 q) for the first two, none for screen.
TEST(CursorShapePty, WithoutAnAnswerTheEndAsksForTheTerminalsOwnDefault) {
    for (const char* term : {"xterm-256color", "tmux-256color", "screen"}) {
        PtyOptions options;
        options.term = term;
        options.terminal_setup = "\x1b[6 q";
        options.answers_queries = false;
        PtyRunner run(options);
        run_title_then_end(run);
        const std::vector<std::string> shapes = cursor_shapes_sent(run.output());
        ASSERT_FALSE(shapes.empty()) << term;
        EXPECT_EQ(shapes.back(), "\x1b[0 q") << term;
        for (const std::string& shape : shapes) {
            EXPECT_NE(shape, "\x1b[2 q") << term << ": a steady block";
        }
    }
}

}  // namespace
