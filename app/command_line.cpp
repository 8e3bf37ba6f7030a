#include "app/command_line.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace app {

namespace {

constexpr int usage_status = 2;
constexpr int write_failure_status = 255;
// What a shell reports for death by SIGPIPE; used when SIGPIPE is ignored.
constexpr int broken_pipe_status = 128 + 13;

constexpr std::string_view usage_text =
    "Usage: velmorax [OPTION]\n"
    "A full-screen text-mode calculator for alternating-current circuits: the\n"
    "reactance of a capacitor or an inductor at one frequency, or the capacitance\n"
    "or inductance that has a given reactance.\n"
    "\n"
    "With no option it starts on the terminal. With standard input and output\n"
    "redirected it runs in batch: each input line, the last one included, answers\n"
    "one prompt, and the screens' text is written as code page 437, e.g.\n"
    "  printf '\\n2\\n159\\n1000\\n\\n5\\n' | velmorax | iconv -f CP437 -t UTF-8\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0    ended with menu choice 5, or stopped with Ctrl+C\n"
    "  2    a bad command-line argument\n"
    "  255  a run-time error, a start-up failure, or a failed write to the output\n"
    "\n"
    "Full documentation: man velmorax (in the source tree: man -l doc/velmorax.1)\n";

constexpr std::string_view version_text = "velmorax " VELMORAX_VERSION "\n";

constexpr std::string_view try_help = "Try 'velmorax --help' for more information.\n";

struct LongOption {
    std::string_view name;
    std::string_view text;  // written to standard output, then status 0
};

constexpr std::array long_options{
    LongOption{"help", usage_text},
    LongOption{"version", version_text},
};

CommandLineAnswer ended_with(std::string_view output) {
    return CommandLineAnswer{false, 0, std::string(output), {}};
}

CommandLineAnswer refused(std::string_view complaint) {
    std::string errors = "velmorax: ";
    errors += complaint;
    errors += '\n';
    errors += try_help;
    return CommandLineAnswer{false, usage_status, {}, errors};
}

std::string quoted(std::string_view text) {
    std::string result = "'";
    result += text;
    result += '\'';
    return result;
}

// A long option matches by its whole name or, as getopt_long allows, by a
// prefix that names no other option.
const LongOption* find_long_option(std::string_view name) {
    const LongOption* found = nullptr;
    int prefix_matches = 0;
    for (const LongOption& option : long_options) {
        if (option.name == name) {
            return &option;
        }
        if (!name.empty() && option.name.starts_with(name)) {
            found = &option;
            ++prefix_matches;
        }
    }
    return prefix_matches == 1 ? found : nullptr;
}

CommandLineAnswer answer_long_option(std::string_view argument) {
    const std::string_view body = argument.substr(2);
    const std::string_view name = body.substr(0, body.find('='));
    const LongOption* option = find_long_option(name);
    if (option == nullptr) {
        return refused("unrecognized option " + quoted(argument));
    }
    if (name.size() != body.size()) {
        return refused("option " + quoted(std::string("--") + std::string(option->name)) +
                       " doesn't allow an argument");
    }
    return ended_with(option->text);
}

// 0 when all of it was written, otherwise the errno of the failure.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments) {
    bool options_ended = false;
    std::optional<std::string_view> first_operand;
    for (const std::string_view argument : arguments) {
        const bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
        if (!is_option) {
            first_operand = first_operand.value_or(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument[1] == '-') {
            CommandLineAnswer answer = answer_long_option(argument);
            if (!answer.run) {
                return answer;
            }
        } else {
            return refused("invalid option -- " + quoted(argument.substr(1, 1)));
        }
    }
    if (first_operand) {
        return refused("extra operand " + quoted(*first_operand));
    }
    return {};
}

std::optional<int> handle_command_line(int argc, char** argv) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLineAnswer answer = answer_command_line(arguments);
    if (answer.run) {
        return std::nullopt;
    }
    if (const int failure = write_all(STDOUT_FILENO, answer.output)) {
        if (failure == EPIPE) {
            return broken_pipe_status;
        }
        std::string message = "velmorax: cannot write standard output: ";
        message += std::strerror(failure);
        message += '\n';
        (void)write_all(STDERR_FILENO, message);
        return write_failure_status;
    }
    (void)write_all(STDERR_FILENO, answer.errors);
    return answer.status;
}

}  // namespace app
