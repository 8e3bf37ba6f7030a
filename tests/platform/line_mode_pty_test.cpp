// A terminal that cannot place the cursor (TERM=dumb): the real program under
// a pseudo-terminal runs line by line, sends no escape sequence at all, and
// leaves the terminal's settings, echo and line editing alone.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_runner.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtyRunner;

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool has_byte_above_127(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 127) {
            return true;
        }
    }
    return false;
}

// Waits until `part` has been written `times` times.
bool wait_for_output(PtyRunner& run, std::string_view part, std::size_t times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::default_wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (count_of(run.output(), part) >= times) {
            return true;
        }
        run.pump(20ms);
    }
    return false;
}

struct Calculation {
    const char* name;
    std::vector<std::string> lines;  // typed after the menu choice
    std::string menu_choice;
    std::string result;              // UTF-8
};

class LineModePty : public ::testing::TestWithParam<Calculation> {};

TEST_P(LineModePty, AWholeCalculationRunsLineByLine) {
    const Calculation& calculation = GetParam();
    PtyOptions options;
    options.term = "dumb";
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(wait_for_output(run, "Press <ENTER> to continue.")) << run.output();
    run.send("\r");
    ASSERT_TRUE(wait_for_output(run, "Selection is")) << run.output();
    run.send(calculation.menu_choice + "\r");
    for (const std::string& line : calculation.lines) {
        run.settle(100ms);
        run.send(line + "\r");
    }
    ASSERT_TRUE(wait_for_output(run, calculation.result)) << run.output();
    ASSERT_TRUE(wait_for_output(run, "Press <ENTER> to return to the MAIN MENU.")) << run.output();
    run.send("\r");
    ASSERT_TRUE(wait_for_output(run, "Selection is", 2)) << run.output();
    run.send("5\r");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));

    const std::string& output = run.output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    // The glyphs in UTF-8 (C.UTF-8), as the frames of the title screen show.
    EXPECT_NE(output.find("\u2550"), std::string::npos);
    // Each typed line shows once: the terminal's own echo, not written again.
    for (const std::string& line : calculation.lines) {
        if (line.size() > 1) {
            EXPECT_EQ(count_of(output, line + "\r\n"), 1U) << line << "\n" << output;
        }
    }
    EXPECT_EQ(run.settings_text(), run.settings_text_before());
    EXPECT_EQ(run.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Calculations, LineModePty,
    ::testing::Values(Calculation{"capacitive_reactance", {"u", "1", "1000"}, "1", "159 \u03a9"},
                      Calculation{"capacitance", {"159", "1000"}, "2", "1 uf"},
                      Calculation{"inductive_reactance", {"1", "60"}, "3", "376.992 \u03a9"},
                      Calculation{"inductance", {"6.2832", "1E6"}, "4", "1 uh"}),
    [](const ::testing::TestParamInfo<Calculation>& info) { return std::string(info.param.name); });

// Without a UTF-8 locale the glyphs are ASCII stand-ins: no byte above 127.
TEST(LineModePtyAscii, GlyphsAreAsciiStandIns) {
    PtyOptions options;
    options.term = "dumb";
    options.lang = "C";
    PtyRunner run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(wait_for_output(run, "Press <ENTER> to continue.")) << run.output();
    run.send("\r");
    ASSERT_TRUE(wait_for_output(run, "Selection is")) << run.output();
    run.send("5\r");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    EXPECT_FALSE(has_byte_above_127(run.output()));
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
    EXPECT_NE(run.output().find("=========="), std::string::npos);
}

// Ctrl+C is the terminal's own interrupt: the program dies by SIGINT and the
// terminal is as it was, since it was never changed.
TEST(LineModePtyInterrupt, CtrlCIsTheTerminalsInterrupt) {
    PtyOptions options;
    options.term = "dumb";
    PtyRunner run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(wait_for_output(run, "Press <ENTER> to continue.")) << run.output();
    run.send("\x03");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::killed_by(SIGINT));
    EXPECT_EQ(run.settings_text(), run.settings_text_before());
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
}

// Ctrl+D at the start of a line is the terminal's end of input: the report
// of a redirected input that has ended, and no key pause.
TEST(LineModePtyEndOfInput, CtrlDEndsTheInput) {
    PtyOptions options;
    options.term = "dumb";
    PtyRunner run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(wait_for_output(run, "Press <ENTER> to continue.")) << run.output();
    run.send("\x04");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(255));
    EXPECT_NE(run.output().find("Input past end of file"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find("Hit any key"), std::string::npos);
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
    EXPECT_EQ(run.settings_text(), run.settings_text_before());
}

}  // namespace
