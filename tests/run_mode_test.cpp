// How the console runs, decided once when the session is opened: for each
// kind of standard input and output and each kind of session, where output
// goes, how a typed line is shown and whether the end shows the key pause.

#include "platform/run_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/session.h"

namespace {

using platform::EchoStrategy;
using platform::OutputStrategy;

struct ModeCase {
    const char* name;
    bool stdin_is_console;
    bool stdout_is_console;
    bool line_by_line;
    OutputStrategy output;
    EchoStrategy echo;
    bool typed_lines_echoed;
    bool key_pause;
};

class RunModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunModes, AreChosenAtOpen) {
    const ModeCase& c = GetParam();
    const platform::RunMode mode =
        platform::run_mode_for(platform::StreamKinds{c.stdin_is_console, c.stdout_is_console}, c.line_by_line);
    EXPECT_EQ(mode.output, c.output);
    EXPECT_EQ(mode.echo, c.echo);
    EXPECT_EQ(mode.typed_lines_echoed, c.typed_lines_echoed);
    EXPECT_EQ(platform::shows_key_pause(mode), c.key_pause);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RunModes,
    ::testing::Values(
        ModeCase{"terminal_console_console", true, true, false, OutputStrategy::cells, EchoStrategy::as_typed, false,
                 true},
        ModeCase{"terminal_console_redirected", true, false, false, OutputStrategy::both, EchoStrategy::as_typed,
                 false, false},
        ModeCase{"terminal_stream_console", false, true, false, OutputStrategy::cells, EchoStrategy::grouped, false,
                 false},
        ModeCase{"batch", false, false, true, OutputStrategy::stream, EchoStrategy::none, false, false},
        // A terminal that cannot place the cursor: it has shown each typed
        // line itself.
        ModeCase{"line_by_line_console_console", true, true, true, OutputStrategy::stream, EchoStrategy::none, true,
                 false},
        ModeCase{"line_by_line_console_redirected", true, false, true, OutputStrategy::stream, EchoStrategy::none,
                 false, false},
        ModeCase{"line_by_line_stream_console", false, true, true, OutputStrategy::stream, EchoStrategy::none, false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
