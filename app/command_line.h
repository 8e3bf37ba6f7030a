#pragma once
// The command line, read before anything else so that --help, --version
// and a mistyped argument never touch the terminal.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// What the arguments ask for: the program to run, or to end at once with
// `status` after writing `output` to standard output and `errors` to
// standard error.
struct CommandLineAnswer {
    bool run = true;
    int status = 0;
    std::string output;
    std::string errors;
};

// GNU style: --help and --version (or unique prefixes of them) act at
// once; "--" ends the options; any other option and any operand is refused
// with status 2.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments);

// For main: nothing when the program is to run, otherwise the exit status
// once the answer has been written.
std::optional<int> handle_command_line(int argc, char** argv);

}  // namespace app
