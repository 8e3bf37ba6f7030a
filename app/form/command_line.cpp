/*
 * Parses the program's arguments into a single answer: start as usual, print a text and end,
 * refuse with a complaint, or run a calculation request. answer_command_line walks the arguments
 * once, gathering what the options say in OptionsRead and the rest as operands. Options that
 * depend on each other, such as --digits and --exact, are judged only after the walk, so their
 * order on the line doesn't matter. Parsing writes nothing; handle_command_line does the writing,
 * or passes the request to run_form. The request holds views into the argument text, which must
 * therefore outlive it.
 */
#include "app/form/command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/form/streams.h"
#include "console/locale_text.h"
#include "numbers/numeric.h"

namespace app {

namespace {

// The status of a refused command line, as the usage text promises it; a refused value or result
// gives 1 instead, so a script can tell the two apart.
constexpr int usage_status = 2;

// Written out by hand, not built from long_options or the digit limits: a new option, or a change
// to 9, 17 or an exit status, has to be made here as well. The doubled backslashes print as single
// ones, so that the printf examples can be copied to a shell.
constexpr std::string_view usage_text =
    "Usage: velmorax [OPTION]\n"
    "  or:  velmorax [OPTION]... CALCULATION VALUE VALUE\n"
    "  or:  velmorax [OPTION]... CALCULATION      (pairs from standard input)\n"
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
    "its two values it reads one pair from each line of standard input.\n"
    "  capacitive-reactance, xc   from a capacitance (F) and a frequency (Hz)\n"
    "  capacitance, c             from a capacitive reactance (ohms) and a frequency\n"
    "  inductive-reactance, xl    from an inductance (H) and a frequency\n"
    "  inductance, l              from an inductive reactance (ohms) and a frequency\n"
    "  capacitive-frequency, fc   from a capacitance and a capacitive reactance\n"
    "  inductive-frequency, fl    from an inductance and an inductive reactance\n"
    "  resonant-frequency, fr     from an inductance and a capacitance\n"
    "No screen shows a frequency: the last three print as with --si.\n"
    "A value is a number with an optional SI prefix (f p n u m k K M G) and unit,\n"
    "or an RKM code such as 4k7 or 2u2; the prefix is case-sensitive, so 10mH is\n"
    "millihenrys and 1MHz megahertz, e.g.\n"
    "  velmorax c 159 1000                  prints 1 uf\n"
    "  velmorax --value xc 100p 1MHz        prints 1589.9999 (ohms)\n"
    "  velmorax --si c 1 159                prints 1 mF\n"
    "  velmorax --exact fl 10m 1k           prints 15.9155 kHz\n"
    "  velmorax fc 100p 1590                prints 1 MHz\n"
    "  velmorax --digits 4 fr 10m 1u        prints 1.591 kHz\n"
    "  printf '4n7 1k\\n2u2 50\\n' | velmorax xc\n"
    "Each input line gives one output line, an empty one for a blank, a comment\n"
    "(from #) or a refused line, which is named on standard error.\n"
    "\n"
    "      --value     print the result alone, in ohms, farads, henrys or hertz\n"
    "      --json      print each calculation as a JSON object\n"
    "      --si        print the result in engineering notation: a number from 1\n"
    "                  to below 1000, a prefix and the unit, as 1.59 kohm\n"
    "      --exact     calculate with 2 pi itself in double precision from the\n"
    "                  values as typed, not the screens' 0.159 and 6.2832 and\n"
    "                  single precision; the result prints as with --si\n"
    "      --digits N  the significant digits of --si, 1 to 9 (to 17 with\n"
    "                  --exact); 6 without it\n"
    "  -h, --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0    ended with menu choice 5, or stopped with Ctrl+C; or all calculated\n"
    "  1    a value, a result or a line of standard input refused\n"
    "  2    a bad command-line argument\n"
    "  255  a run-time error, a start-up failure, or a failed write to the output\n"
    "\n"
    "Full documentation: man velmorax (in the source tree: man -l doc/velmorax.1)\n";

// VELMORAX_VERSION must be a macro that expands to a string literal, since the compiler joins it
// to the literals on either side.
constexpr std::string_view version_text =
    "velmorax " VELMORAX_VERSION "\n"
    "Copyright (C) 2026 The VELMORAX developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view try_help = "Try 'velmorax --help' for more information.\n";

// What a long option does: answer at once, choose the output style, or
// shape the result.
enum class OptionKind : std::uint8_t { answer, style, si, exact, digits };

// One row of the option table. The text counts only for the answer kind and the style only for the
// style kind; the defaults let other rows leave them out.
struct LongOption {
    std::string_view name;
    OptionKind kind;
    std::string_view text = {};  // of an answer: written to standard output, then status 0
    OutputStyle style = OutputStyle::shown;
};

// Names stand without their dashes. The order of the rows is the order in which an ambiguity
// complaint lists its possibilities. The table lasts as long as the program, so pointers to its
// rows can be kept and compared.
constexpr std::array long_options{
    LongOption{"digits", OptionKind::digits},
    LongOption{"exact", OptionKind::exact},
    LongOption{"help", OptionKind::answer, usage_text},
    LongOption{"json", OptionKind::style, {}, OutputStyle::json},
    LongOption{"si", OptionKind::si},
    LongOption{"value", OptionKind::style, {}, OutputStyle::value},
    LongOption{"version", OptionKind::answer, version_text},
};

// The most digits of the engineering notation, of a Single and with
// --exact of a Double: enough to tell any two apart.
constexpr int most_single_digits = 9;
constexpr int most_exact_digits = 17;

CommandLineAnswer ended_with(std::string_view output) {
    return CommandLineAnswer{false, 0, std::string(output), {}, {}};
}

// The complaint comes without the program's name or a line end, as both are added here. The result
// goes to standard error, with nothing for standard output.
CommandLineAnswer refused(std::string_view complaint) {
    std::string errors = "velmorax: ";
    errors += complaint;
    errors += '\n';
    errors += try_help;
    return CommandLineAnswer{false, usage_status, {}, errors, {}};
}

// The option character of a short option: a whole UTF-8 character where
// the bytes make one, so that -µ7 names µ.
std::string_view first_character(std::string_view text) { return text.substr(0, std::max<std::size_t>(utf8_length(text), 1)); }

// Gives the full name even when a prefix was typed, so a complaint about --va names --value.
std::string long_option_name(const LongOption& option) { return quoted("--" + std::string(option.name)); }

// A long option matches by its whole name or, as getopt_long allows, by a
// prefix that names no other option.
struct OptionMatch {
    // Null when no option or more than one fits; the candidates then tell which: empty for none,
    // two or more for an ambiguous prefix.
    const LongOption* option = nullptr;
    std::vector<const LongOption*> candidates;  // when the prefix names several
};

// For example, "ver" finds version alone, while "v" fits both value and version and leaves the
// option null with two candidates.
OptionMatch find_long_option(std::string_view name) {
    OptionMatch match;
    for (const LongOption& option : long_options) {
        // A whole name wins at once, so an option whose name begins another's would still be
        // reachable.
        if (option.name == name) {
            return {&option, {}};
        }
        // Every name starts with the empty text, so without the first test an argument such as
        // --=5 would be called ambiguous between all options instead of unrecognized.
        if (!name.empty() && option.name.starts_with(name)) {
            match.candidates.push_back(&option);
        }
    }
    if (match.candidates.size() == 1) {
        match.option = match.candidates.front();
    }
    return match;
}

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
    // Only the start is looked at: -5, -.5 and -4k7 all pass as operands, and whether they are
    // proper values is decided later. The length test comes first, so a lone dash is never indexed
    // past its end.
    return argument.size() > 1 && argument[0] == '-' &&
           ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// What the options have said so far.
struct OptionsRead {
    // Kept as the table row, not just the style, so that a repeat of the same option can be told
    // from a conflict and the complaint can name it.
    const LongOption* style_option = nullptr;  // --value or --json
    bool si = false;
    bool exact = false;
    std::optional<std::string_view> digits;  // as given, judged once --exact is known
};

// The arguments, and the place of the one being read.
struct ArgumentCursor {
    std::span<const std::string_view> arguments;
    // Moved on by the main loop and also by read_digits, when the number stands in the next
    // argument.
    std::size_t at = 0;
};

// --digits N or --digits=N.
std::optional<CommandLineAnswer> read_digits(const LongOption& option, std::string_view body, ArgumentCursor& cursor,
                                             OptionsRead& read) {
    const std::size_t equals = body.find('=');
    if (equals != std::string_view::npos) {
        read.digits = body.substr(equals + 1);
    } else if (cursor.at + 1 < cursor.arguments.size()) {
        // Takes the next argument whatever it looks like, even one with a dash; digits_of judges
        // it later. The step leaves the cursor on the number, and the main loop then moves past
        // it.
        read.digits = cursor.arguments[++cursor.at];
    } else {
        return refused("option " + long_option_name(option) + " requires an argument");
    }
    return std::nullopt;
}

// Nothing when the option only chooses the output; otherwise the answer.
std::optional<CommandLineAnswer> read_long_option(ArgumentCursor& cursor, OptionsRead& read) {
    // Expects an argument that begins with two dashes and has more after them; the caller deals
    // with a bare -- itself.
    const std::string_view argument = cursor.arguments[cursor.at];
    const std::string_view body = argument.substr(2);
    // Without an equals sign the find gives npos, and the name is the whole body.
    const std::string_view name = body.substr(0, body.find('='));
    const OptionMatch match = find_long_option(name);
    if (match.option == nullptr) {
        if (match.candidates.size() > 1) {
            return refused(ambiguity(argument, match.candidates));
        }
        return refused("unrecognized option " + quoted(argument));
    }
    const LongOption& option = *match.option;
    // Comes before the test below because this is the one kind that accepts an equals sign.
    if (option.kind == OptionKind::digits) {
        return read_digits(option, body, cursor, read);
    }
    // The lengths differ exactly when there was an equals sign, so --si= is refused too, though
    // nothing follows the sign.
    if (name.size() != body.size()) {
        return refused("option " + long_option_name(option) + " doesn't allow an argument");
    }
    switch (option.kind) {
        case OptionKind::answer:
            // Ends the reading here: later arguments are not looked at, so --help --nope prints
            // the help, while --nope --help is refused.
            return ended_with(option.text);
        case OptionKind::si:
            read.si = true;
            return std::nullopt;
        case OptionKind::exact:
            read.exact = true;
            return std::nullopt;
        case OptionKind::style:
        case OptionKind::digits:
            break;
    }
    // Giving --json twice is accepted; --json with --value is not.
    if (read.style_option != nullptr && read.style_option != &option) {
        return refused("options " + long_option_name(*read.style_option) + " and " + long_option_name(option) +
                       " cannot be used together");
    }
    read.style_option = &option;
    return std::nullopt;
}

// 1 to 9 digits, or to 17 with --exact, written as a plain whole number.
std::optional<int> digits_of(std::string_view text, bool exact) {
    const int most = exact ? most_exact_digits : most_single_digits;
    if (text.empty()) {
        return std::nullopt;
    }
    int digits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Held at one past the most, so that a long text cannot overflow.
        digits = std::min(digits * 10 + (c - '0'), most + 1);
    }
    // Zero fails here, and so does any number held at one past the most. With a most of 9, 12 is
    // held at 10 and refused; leading zeros do no harm, as 007 reads as 7.
    if (digits < 1 || digits > most) {
        return std::nullopt;
    }
    return digits;
}

// The options that shape the result, into the request; the answer when
// they cannot be followed.
std::optional<CommandLineAnswer> shape_result(const OptionsRead& read, FormRequest& request) {
    // Asking for a number of digits implies the engineering notation, so --digits 4 works without
    // --si.
    request.si = read.si || read.digits.has_value();
    request.exact = read.exact;
    if (read.digits) {
        const std::optional<int> digits = digits_of(*read.digits, read.exact);
        if (!digits) {
            return refused("invalid number of digits " + quoted(*read.digits) + ": from 1 to " +
                           std::to_string(most_single_digits) + ", or to " + std::to_string(most_exact_digits) +
                           " with '--exact'");
        }
        request.digits = *digits;
    }
    // Tests what was typed rather than request.si, so that the complaint names an option the user
    // gave. --exact goes with --value.
    if (request.style == OutputStyle::value && (read.si || read.digits)) {
        return refused("options '--value' and " + quoted(read.si ? "--si" : "--digits") +
                       " cannot be used together");
    }
    return std::nullopt;
}

// For a lone value that is not one, as '100 pF' quoted: the hint for it,
// or for both values in it, as '100 pF 1 MHz'.
std::string lone_value_hint(const Calculation& calculation, std::string_view text) {
    // A good value needs no hint: only the second one is missing.
    if (read_value(text, calculation.value_quantity).verdict == ValueVerdict::accepted) {
        return {};
    }
    std::string hint = value_hint(text, calculation.value_quantity);
    if (hint.empty()) {
        std::vector<std::string_view> words;
        // Splits at runs of blanks and tabs, so '100 pF 1 MHz' gives 100, pF, 1 and MHz. The last
        // word ends at the end of the text, where the next search gives npos and stops the loop.
        for (std::size_t start = text.find_first_not_of(" \t"); start != std::string_view::npos;) {
            const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
            words.push_back(text.substr(start, end - start));
            start = text.find_first_not_of(" \t", end);
        }
        hint = split_values_hint(calculation, words);
    }
    return hint;
}

// The operands: a calculation, then its two values or nothing.
CommandLineAnswer answer_operands(std::span<const std::string_view> operands, const OptionsRead& read) {
    // Reached with options alone, or with nothing but a bare --. Options that shape a result mean
    // nothing without a calculation, so they are refused rather than ignored.
    if (operands.empty()) {
        if (read.style_option != nullptr) {
            return refused("option " + long_option_name(*read.style_option) + " needs a CALCULATION");
        }
        if (read.si || read.exact || read.digits) {
            return refused("option " + quoted(read.si ? "--si" : read.exact ? "--exact" : "--digits") +
                           " needs a CALCULATION");
        }
        return {};
    }
    const Calculation* calculation = find_calculation(operands[0]);
    if (calculation == nullptr) {
        return refused("unknown calculation " + quoted(operands[0]));
    }
    FormRequest request;
    request.calculation = calculation;
    request.typed_name = operands[0];
    request.style = read.style_option != nullptr ? read.style_option->style : OutputStyle::shown;
    if (std::optional<CommandLineAnswer> answer = shape_result(read, request)) {
        return *std::move(answer);
    }
    switch (operands.size()) {
        // The values stay unset, which tells run_form to read pairs from standard input.
        case 1:
            break;
        case 2:
            return refused("missing " + std::string(unit_of(calculation->second_quantity).operand) + " after " +
                           quoted(operands[1]) + lone_value_hint(*calculation, operands[1]));
        case 3:
            request.values = {operands[1], operands[2]};
            break;
        default:
            // The fourth operand is the first one too many. For xc 100 pF 1 MHz the complaint
            // names 1, and the hint gets the four words after the calculation to try joining them
            // into two values.
            return refused("extra operand " + quoted(operands[3]) +
                           split_values_hint(*calculation, operands.subspan(1)));
    }
    return CommandLineAnswer{false, 0, {}, {}, request};
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments) {
    bool options_ended = false;
    OptionsRead read;
    std::vector<std::string_view> operands;
    // Options and operands may be mixed, so xc 100p 1MHz --si reads like --si xc 100p 1MHz.
    for (ArgumentCursor cursor{arguments}; cursor.at < arguments.size(); ++cursor.at) {
        const std::string_view argument = arguments[cursor.at];
        const bool is_option =
            !options_ended && argument.size() > 1 && argument[0] == '-' && !is_negative_number(argument);
        if (!is_option) {
            operands.push_back(argument);
        } else if (argument == "--") {
            // From here on everything is an operand, even a further -- or --si.
            options_ended = true;
        } else if (argument[1] == '-') {
            if (std::optional<CommandLineAnswer> answer = read_long_option(cursor, read)) {
                return *std::move(answer);
            }
        } else if (argument[1] == 'h') {
            return ended_with(usage_text);
        } else {
            // The argument has at least one character after its dash here, as utf8_length
            // requires.
            return refused("invalid option -- " + quoted(first_character(argument.substr(1))));
        }
    }
    return answer_operands(operands, read);
}

// Gives the exit status when the command line settled everything, or nothing when the program
// should go on to start. Without arguments it returns before the range from argv + 1 is formed,
// which would be invalid for an argc of 0.
std::optional<int> handle_command_line(int argc, char** argv, Streams& streams) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLineAnswer answer = answer_command_line(arguments);
    if (answer.run) {
        return std::nullopt;
    }
    if (answer.form) {
        // Has to come before run_form, so that its calculations run in this floating-point
        // environment.
        numbers::set_floating_point_environment();
        return run_form(streams, *answer.form, console::locale_is_utf8());
    }
    // A failed write replaces the answer's own status, so a script doesn't take a lost help text
    // for success.
    if (const platform::SystemError failure = streams.write_output(answer.output)) {
        return failed_output_status(streams, failure);
    }
    streams.write_errors(answer.errors);
    return answer.status;
}

}  // namespace app
