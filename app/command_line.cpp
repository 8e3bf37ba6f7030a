/*
 * Turns the program's arguments into one answer: start the full-screen program, run a single
 * calculation form, or write a text and end. answer_command_line reads the arguments from left to
 * right, lets an option that answers at once or is refused end the reading, and judges the
 * collected operands last. It writes nothing itself; handle_command_line does the writing, or
 * starts the form, and hands back the exit status. The pointers to options passed between the
 * helpers point into the constant table long_options, so they can be compared by address.
 */
#include "app/command_line.h"

#include <array>
#include <utility>
#include <vector>

#include "app/streams.h"
#include "console/locale_text.h"
#include "console/numeric.h"

namespace app {

namespace {

// Kept apart from the form's status 1, which means a refused value or input line; the exit status
// list in usage_text repeats both numbers.
constexpr int usage_status = 2;

constexpr std::string_view usage_text =
    "Usage: velmorax [OPTION]\n"
    "  or:  velmorax [--value | --json] CALCULATION VALUE FREQUENCY\n"
    "  or:  velmorax [--value | --json] CALCULATION      (pairs from standard input)\n"
    "A full-screen text-mode calculator for alternating-current circuits: the\n"
    "reactance of a capacitor or an inductor at one frequency, or the capacitance\n"
    "or inductance that has a given reactance.\n"
    "\n"
    "With no argument it starts on the terminal. With standard input and output\n"
    "redirected it runs in batch: each input line, the last one included, answers\n"
    "one prompt, and the screens' text is written as code page 437, e.g.\n"
    "  printf '\\n2\\n159\\n1000\\n\\n5\\n' | velmorax | iconv -f CP437 -t UTF-8\n"
    "\n"
    "With a CALCULATION it prints the result as its screen shows it; without\n"
    "VALUE and FREQUENCY it reads one pair from each line of standard input.\n"
    "  capacitive-reactance, xc   from a capacitance (F) and a frequency (Hz)\n"
    "  capacitance, c             from a capacitive reactance (ohms) and a frequency\n"
    "  inductive-reactance, xl    from an inductance (H) and a frequency\n"
    "  inductance, l              from an inductive reactance (ohms) and a frequency\n"
    "A value is a number with an optional SI prefix (f p n u m k K M G) and unit,\n"
    "or an RKM code such as 4k7 or 2u2; the prefix is case-sensitive, so 10mH is\n"
    "millihenrys and 1MHz megahertz, e.g.\n"
    "  velmorax c 159 1000                  prints 1 uf\n"
    "  velmorax --value xc 100p 1MHz        prints 1589.9999 (ohms)\n"
    "  printf '4n7 1k\\n2u2 50\\n' | velmorax xc\n"
    "\n"
    "      --value    print the result alone, in ohms, farads or henrys\n"
    "      --json     print each calculation as a JSON object\n"
    "  -h, --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0    ended with menu choice 5, or stopped with Ctrl+C; or all calculated\n"
    "  1    a value, a result or a line of standard input refused\n"
    "  2    a bad command-line argument\n"
    "  255  a run-time error, a start-up failure, or a failed write to the output\n"
    "\n"
    "Full documentation: man velmorax (in the source tree: man -l doc/velmorax.1)\n";

// VELMORAX_VERSION has to expand to a string literal, because it is joined to its neighbours as
// adjacent literals.
constexpr std::string_view version_text =
    "velmorax " VELMORAX_VERSION "\n"
    "Copyright (C) 2026 The VELMORAX developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view try_help = "Try 'velmorax --help' for more information.\n";

// What a long option does: answer at once, or choose the output style.
struct LongOption {
    // Without the two dashes; long_option_name puts them back for messages.
    std::string_view name;
    std::string_view text;  // written to standard output, then status 0
    // Looked at only when text is empty, since an option with a text ends the reading first.
    OutputStyle style = OutputStyle::shown;
};

// Ambiguous matches are listed in this order. An entry without a text is taken as a choice of
// style, so a new option of another kind needs its own branch in read_long_option.
constexpr std::array long_options{
    LongOption{"help", usage_text},
    LongOption{"json", {}, OutputStyle::json},
    LongOption{"value", {}, OutputStyle::value},
    LongOption{"version", version_text},
};

CommandLineAnswer ended_with(std::string_view output) {
    return CommandLineAnswer{false, 0, std::string(output), {}, {}};
}

// The complaint goes on one line after the program's name and the pointer to --help on the next,
// all for standard error; nothing is left for standard output.
CommandLineAnswer refused(std::string_view complaint) {
    std::string errors = "velmorax: ";
    errors += complaint;
    errors += '\n';
    errors += try_help;
    return CommandLineAnswer{false, usage_status, {}, errors, {}};
}

std::string quoted(std::string_view text) {
    std::string result = "'";
    result += text;
    result += '\'';
    return result;
}

std::string long_option_name(const LongOption& option) { return quoted("--" + std::string(option.name)); }

// A long option matches by its whole name or, as getopt_long allows, by a
// prefix that names no other option.
struct OptionMatch {
    // Null both for an unknown name and for an ambiguous one; the size of candidates tells them
    // apart.
    const LongOption* option = nullptr;
    std::vector<const LongOption*> candidates;  // when the prefix names several
};

OptionMatch find_long_option(std::string_view name) {
    OptionMatch match;
    for (const LongOption& option : long_options) {
        // A whole name wins at once and drops the candidates gathered so far, so an option stays
        // reachable even if its name begins another's.
        if (option.name == name) {
            return {&option, {}};
        }
        // Every name starts with an empty text, so without the first test "--=x" would be called
        // ambiguous instead of unrecognized.
        if (!name.empty() && option.name.starts_with(name)) {
            match.candidates.push_back(&option);
        }
    }
    // "--ver" leaves only version and is taken as it, while "--v" leaves value and version and so
    // no option.
    if (match.candidates.size() == 1) {
        match.option = match.candidates.front();
    }
    return match;
}

// For "--v" this gives: option '--v' is ambiguous; possibilities: '--value' '--version'.
std::string ambiguity(std::string_view argument, const std::vector<const LongOption*>& candidates) {
    std::string complaint = "option " + quoted(argument) + " is ambiguous; possibilities:";
    for (const LongOption* option : candidates) {
        complaint += ' ';
        complaint += long_option_name(*option);
    }
    return complaint;
}

// A negative number is a value, not a cluster of short options.
bool is_negative_number(std::string_view argument) {
    // With "xc -5 50" the -5 thus reaches the form, which refuses it as not positive with status
    // 1, rather than being called an invalid option here with status 2.
    return argument.size() > 1 && argument[0] == '-' &&
           ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// What the options have said so far.
struct OptionsRead {
    // The option itself is kept, not just its style, so that a complaint can name it and a repeat
    // of the same option can be told from a conflict.
    const LongOption* style_option = nullptr;  // --value or --json
};

// Nothing when the option only chooses the output; otherwise the answer.
std::optional<CommandLineAnswer> read_long_option(std::string_view argument, OptionsRead& read) {
    const std::string_view body = argument.substr(2);
    // Without an equals sign find gives npos, and substr then takes the whole body.
    const std::string_view name = body.substr(0, body.find('='));
    const OptionMatch match = find_long_option(name);
    if (match.option == nullptr) {
        if (match.candidates.size() > 1) {
            return refused(ambiguity(argument, match.candidates));
        }
        return refused("unrecognized option " + quoted(argument));
    }
    const LongOption& option = *match.option;
    // The sizes differ as soon as there is an equals sign, so "--json=" is refused as well as
    // "--json=x".
    if (name.size() != body.size()) {
        return refused("option " + long_option_name(option) + " doesn't allow an argument");
    }
    if (!option.text.empty()) {
        return ended_with(option.text);
    }
    // "--json --json" passes, "--json --value" does not.
    if (read.style_option != nullptr && read.style_option != &option) {
        return refused("options " + long_option_name(*read.style_option) + " and " + long_option_name(option) +
                       " cannot be used together");
    }
    read.style_option = &option;
    return std::nullopt;
}

// The operands: a calculation, then its value and frequency or nothing.
CommandLineAnswer answer_operands(std::span<const std::string_view> operands, const OptionsRead& read) {
    if (operands.empty()) {
        if (read.style_option != nullptr) {
            return refused("option " + long_option_name(*read.style_option) + " needs a CALCULATION");
        }
        // A default answer has run set, which starts the full-screen program; a lone "--" ends
        // here too.
        return {};
    }
    // The name is checked before the operands are counted, so an unknown calculation is reported
    // even when there are also too many operands.
    const FormCalculation* calculation = find_calculation(operands[0]);
    if (calculation == nullptr) {
        return refused("unknown calculation " + quoted(operands[0]));
    }
    FormRequest request;
    request.calculation = calculation;
    request.typed_name = operands[0];
    request.style = read.style_option != nullptr ? read.style_option->style : OutputStyle::shown;
    switch (operands.size()) {
        case 1:
            // The request's values stay unset, which makes run_form read pairs from standard
            // input.
            break;
        case 2:
            return refused("missing FREQUENCY after " + quoted(operands[1]));
        case 3:
            request.values = {operands[1], operands[2]};
            break;
        default:
            // The index is in range because four or more operands arrive here; only the first one
            // too many is named.
            return refused("extra operand " + quoted(operands[3]));
    }
    return CommandLineAnswer{false, 0, {}, {}, request};
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments) {
    bool options_ended = false;
    OptionsRead read;
    std::vector<std::string_view> operands;
    for (const std::string_view argument : arguments) {
        // The size test comes before argument[1] is read and makes an empty argument or a single
        // "-" an operand.
        const bool is_option =
            !options_ended && argument.size() > 1 && argument[0] == '-' && !is_negative_number(argument);
        if (!is_option) {
            operands.push_back(argument);
        } else if (argument == "--") {
            // This has to be tested before the long options, where the empty name would be refused
            // as unrecognized.
            options_ended = true;
        } else if (argument[1] == '-') {
            // An empty optional means that only the style was noted and reading goes on.
            if (std::optional<CommandLineAnswer> answer = read_long_option(argument, read)) {
                return *std::move(answer);
            }
        } else if (argument[1] == 'h') {
            // Only the first letter after the dash counts, so "-hx" shows the help too.
            return ended_with(usage_text);
        } else {
            return refused("invalid option -- " + quoted(argument.substr(1, 1)));
        }
    }
    // Operands wait until all options are read, so "nonsense --help" still prints the help, and
    // --json may follow the calculation.
    return answer_operands(operands, read);
}

std::optional<int> handle_command_line(int argc, char** argv) {
    // Also covers an argc of 0, for which the range built below would end before it begins.
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLineAnswer answer = answer_command_line(arguments);
    if (answer.run) {
        return std::nullopt;
    }
    Streams& streams = standard_streams();
    if (answer.form) {
        // Set before run_form, which does the arithmetic.
        console::set_floating_point_environment();
        return run_form(streams, *answer.form, console::locale_is_utf8());
    }
    // A nonzero result is a failed write, and its status then replaces the answer's own. A refusal
    // has an empty output and gets its message from write_errors below.
    if (const int failure = streams.write_output(answer.output)) {
        return failed_output_status(streams, failure);
    }
    streams.write_errors(answer.errors);
    return answer.status;
}

}  // namespace app
