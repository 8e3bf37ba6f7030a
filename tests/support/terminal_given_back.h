#pragma once
// The check every way out of the real program must pass: the terminal is
// as the user had it (settings, auto-wrap, cursor, colours, never the
// alternate screen) and nothing was written to standard error.

#include <string>

#include "support/pty_runner.h"

namespace testing_support {

// The last SGR sequence in the program's output, or empty.
std::string last_sgr(const std::string& output);

void expect_terminal_given_back(const PtyRunner& run);

}  // namespace testing_support
