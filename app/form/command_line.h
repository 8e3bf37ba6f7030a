#pragma once
// The command line, read before anything else so that --help, --version,
// a calculation for a script and a mistyped argument never touch the
// terminal.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/form/calculation_form.h"

namespace app {

// What the arguments ask for: the screens (`run`), a calculation for a
// script (`form`), or to end at once with `status` after writing `output`
// to standard output and `errors` to standard error.
struct CommandLineAnswer {
    bool run = true;
    int status = 0;
    std::string output;
    std::string errors;
    std::optional<FormRequest> form;
};

// GNU style: --help (or -h, the one short option) and --version (or
// unique prefixes of them) act at once; --value and --json choose how a
// calculation is written, --si, --exact and --digits N (or --digits=N) how
// its result is worked out and shown; "--" ends the options; an argument
// that is a negative number is an operand, as no short option is a digit.
// The operands name a calculation and give
// either its two values or none (pairs from standard input); any other
// form is refused with status 2.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments);

// For main: nothing when the screens are to run, otherwise the exit status
// once the answer has been written to the streams or the calculation made.
std::optional<int> handle_command_line(int argc, char** argv, Streams& streams);

}  // namespace app
