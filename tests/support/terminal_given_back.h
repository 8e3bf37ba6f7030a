#pragma once
// The check every way out of the real program must pass: the terminal is
// as the user had it (settings, auto-wrap, normal cursor keys and keypad,
// the user's cursor shape and a visible cursor, default colours, never the
// alternate screen) and nothing was written to standard error.

#include <cstddef>
#include <string>
#include <string_view>

#include "support/pty_runner.h"

namespace testing_support {

// The last SGR sequence in the program's output, or empty.
std::string last_sgr(const std::string& output);

// The last cursor-shape sequence (DECSCUSR, CSI Ps SP q), or empty.
std::string last_cursor_shape(std::string_view output);

// The emulator's own cursor shape at start as it reports it: a blinking
// block, unless the run's terminal setup chose another.
inline constexpr std::string_view emulator_cursor_shape = "\x1b[1 q";
std::string users_cursor_shape(const PtyRunner& run);
// The terminal's own configured shape, for a user's shape never learnt.
inline constexpr std::string_view terminal_default_cursor_shape = "\x1b[0 q";

struct GivenBack {
    // Where the program's output starts in the terminal's (a shell wrote before it).
    std::size_t since = 0;
    // The settings (stty -g form) to find; empty: those before the run.
    std::string settings;
    // Nothing on the runner's standard error (a sanitizer report, say).
    bool no_error_output = true;
};

void expect_terminal_given_back(const PtyRunner& run, const GivenBack& expected = {});

}  // namespace testing_support
