// The command line: --help and --version answer on standard output, a
// calculation and its values ask for the form for scripts, any other
// argument is refused on standard error with status 2, and "--" alone
// starts the program as usual. The real binary under a pseudo-terminal
// shows that none of this touches the terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form/command_line.h"
#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

namespace {

using testing_support::exited_with;
using testing_support::PtyOptions;
using testing_support::PtyRunner;

// VELMORAX_VERSION has to be a string literal macro: the compiler joins it to its neighbours, so
// the build must define it with quotes. The newline pins that nothing follows the version on its
// line.
constexpr std::string_view version_line = "velmorax " VELMORAX_VERSION "\n";

// As GNU programs write it: the name and version, then one line each of
// copyright, licence, freedom and warranty.
void expect_version_text(const std::string& output) {
    // An entry ending in a newline fixes its whole line. The licence and warranty entries fix only
    // the beginning, so the rest of those two lines may change without breaking the tests.
    const std::string_view line_starts[] = {
        version_line, "Copyright (C) 2026 The VELMORAX developers\n", "License MIT: <",
        "This is free software: you are free to change and redistribute it.\n", "There is NO WARRANTY, "};
    std::size_t start = 0;
    for (const std::string_view line_start : line_starts) {
        // start never passes output.size(), so substr cannot throw. At the very end it gives an
        // empty string, which fails the comparison and prints the output.
        EXPECT_EQ(output.substr(start, line_start.size()), line_start) << output;
        start = output.find('\n', start);
        // npos plus one wraps to 0, so without this stop the next round would compare against the
        // first line again. ASSERT returns from this helper only; the calling test goes on with
        // its next case.
        ASSERT_NE(start, std::string::npos) << output;
        ++start;
    }
    // After the fifth newline start is one past it, so equality proves that there are exactly five
    // lines and that the last one is ended.
    EXPECT_EQ(start, output.size()) << output;
}
constexpr std::string_view try_help = "Try 'velmorax --help' for more information.\n";

// Builds the whole expected error text from its middle. "invalid option -- 'x'" becomes "velmorax:
// invalid option -- 'x'", a newline, then the try_help line. Messages with status 1 or 255 lack
// that second line, so their tests spell them out.
std::string refusal(std::string_view complaint) {
    return "velmorax: " + std::string(complaint) + "\n" + std::string(try_help);
}

// The arguments leave out the program's name: an empty list stands for a start with no arguments
// at all.
app::CommandLineAnswer answer(const std::vector<std::string_view>& arguments) {
    return app::answer_command_line(arguments);
}

// complaint holds neither the program's name nor the closing hint; refusal() adds both before the
// comparison.
struct Refused {
    std::vector<std::string_view> arguments;
    std::string complaint;
};

TEST(CommandLine, RefusesWhatItDoesNotKnowWithStatusTwoOnStandardError) {
    // An abbreviation is resolved before it is named, so "--ver=1" is reported as '--version',
    // while "--v" fits two options and is quoted as typed. The blank hints appear only if
    // rejoining gives two values: 100 pF 1 MHz does, but a further x leaves just "extra operand
    // '1'". The literal "-\xC2\xB5" "7" is in two pieces because a hex escape takes every hex
    // digit after it and would swallow the 7.
    const Refused cases[] = {
        {{"--foo"}, "unrecognized option '--foo'"},
        {{"--helpx"}, "unrecognized option '--helpx'"},
        {{"--foo=1"}, "unrecognized option '--foo=1'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--ver=1"}, "option '--version' doesn't allow an argument"},
        {{"-xyz"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        {{"-H"}, "invalid option -- 'H'"},
        {{"-e5"}, "invalid option -- 'e'"},
        {{"word"}, "unknown calculation 'word'"},
        {{"-"}, "unknown calculation '-'"},
        {{""}, "unknown calculation ''"},
        {{"one", "two"}, "unknown calculation 'one'"},
        {{"XC", "1", "2"}, "unknown calculation 'XC'"},
        {{"--", "--help"}, "unknown calculation '--help'"},
        {{"--", "word"}, "unknown calculation 'word'"},
        // The first bad option is the one named, as getopt does.
        {{"--foo", "--help"}, "unrecognized option '--foo'"},
        // --value and --version both begin so.
        {{"--v"}, "option '--v' is ambiguous; possibilities: '--value' '--version'"},
        {{"--va=1", "xc"}, "option '--value' doesn't allow an argument"},
        {{"--value"}, "option '--value' needs a CALCULATION"},
        {{"--json", "--"}, "option '--json' needs a CALCULATION"},
        {{"--value", "--json", "xc"}, "options '--value' and '--json' cannot be used together"},
        {{"xc", "100p"}, "missing FREQUENCY after '100p'"},
        {{"xc", "100p", "1k", "9"}, "extra operand '9'"},
        {{"l", "-5", "1k", "-9"}, "extra operand '-9'"},
        // A value split at a blank, and what was meant.
        {{"xc", "100", "pF", "1", "MHz"}, "extra operand '1'; write each value without a blank: '100pF' '1MHz'"},
        {{"c", "4k7", "1", "kHz"}, "extra operand 'kHz'; write each value without a blank: '4k7' '1kHz'"},
        {{"xc", "100", "pF", "1MHz"}, "extra operand '1MHz'; write each value without a blank: '100pF' '1MHz'"},
        {{"xc", "100", "pF", "1", "MHz", "x"}, "extra operand '1'"},
        // A lone value that is not one, and what was meant.
        {{"xc", "100 pF"}, "missing FREQUENCY after '100 pF'; write it without the blank: '100pF'"},
        {{"fr", "10 mH"}, "missing CAPACITANCE after '10 mH'; write it without the blank: '10mH'"},
        {{"fc", "1PF"}, "missing REACTANCE after '1PF'; prefixes are case-sensitive: '1pF'"},
        {{"xc", "100 pF 1 MHz"}, "missing FREQUENCY after '100 pF 1 MHz'; write each value without a blank: '100pF' '1MHz'"},
        {{"xc", "100p 1k"}, "missing FREQUENCY after '100p 1k'"},
        {{"xc", "1 5"}, "missing FREQUENCY after '1 5'"},
        // A short option is named by its whole character, and no control
        // code reaches the terminal.
        {{"c", "-\xC2\xB5" "7", "1k"}, "invalid option -- '\xC2\xB5'"},
        {{"-\xE2\x84\xA6"}, "invalid option -- '\xE2\x84\xA6'"},
        {{"-\xC2"}, "invalid option -- '\xC2'"},
        {{"-\xC2x"}, "invalid option -- '\xC2'"},
        {{"-\x1b[2J"}, "invalid option -- '?'"},
        {{"\x1b[2J"}, "unknown calculation '?[2J'"},
    };
    for (const Refused& refused : cases) {
        // All rows fail at the same lines, so the trace is what tells which arguments were at
        // fault.
        SCOPED_TRACE(testing::PrintToString(refused.arguments));
        const app::CommandLineAnswer result = answer(refused.arguments);
        EXPECT_FALSE(result.run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        // Compared whole, not searched, so an extra line or a second complaint fails too. With two
        // unknown words, "one" and "two", only the first may be named.
        EXPECT_EQ(result.errors, refusal(refused.complaint));
    }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
    struct Case {
        std::vector<std::string_view> arguments;
        // True expects the usage text, false the version text.
        bool help;
    };
    // The first option that acts settles the answer, so "--help --foo" never gets to the bad
    // option, whereas "--foo --help" is refused in the test above. The same goes inside a cluster:
    // "-hx" gives help and "-xh" is refused at x.
    const Case cases[] = {
        {{"--help"}, true},
        {{"--he"}, true},
        {{"--h"}, true},
        {{"--version"}, false},
        {{"--ve"}, false},
        // Operands are judged after the options, as GNU tools do.
        {{"--version", "extra"}, false},
        {{"xc", "--version"}, false},
        // Options act in order, and operands are only judged after them.
        {{"--help", "--foo"}, true},
        {{"--version", "--help"}, false},
        {{"word", "--help"}, true},
        // -h is --help, alone or first in a cluster, as getopt reads it.
        {{"-h"}, true},
        {{"-hx"}, true},
        {{"xc", "1", "-h"}, true},
        {{"-h", "--version"}, true},
        {{"--version", "-h"}, false},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.arguments));
        const app::CommandLineAnswer result = answer(test_case.arguments);
        EXPECT_FALSE(result.run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        if (test_case.help) {
            EXPECT_TRUE(result.output.starts_with("Usage: velmorax [OPTION]\n")) << result.output;
        } else {
            expect_version_text(result.output);
        }
    }
}

TEST(CommandLine, HelpTellsTheBatchFormTheExitStatusesAndTheManual) {
    const std::string help = answer({"--help"}).output;
    // The doubled backslashes stand for single ones in the help, which shows the printf command as
    // a user types it. The blanks around the statuses keep "  1 " from matching inside a number
    // such as 159.
    for (const std::string_view part :
         {"-h, --help", "--version", "iconv -f CP437 -t UTF-8", "printf '\\n2\\n159\\n1000\\n\\n5\\n' | velmorax",
          "  0 ", "  1 ", "  2 ", "  255 ", "man velmorax", "CALCULATION VALUE VALUE", "--value", "--json",
          "capacitive-reactance, xc", "capacitance, c", "inductive-reactance, xl", "inductance, l",
          "velmorax c 159 1000", "prints 1 uf"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // Fits an 80-column terminal.
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
        // The length leaves out the newline, so 79 keeps the last column free. It counts bytes, so
        // a character outside ASCII weighs more than its one column, which can only make the check
        // stricter.
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLine, ACalculationAsksForTheFormWithItsValuesOrNone) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view name;  // the calculation's full name
        app::OutputStyle style;
        std::vector<std::string_view> values;  // none: from standard input
    };
    // Giving the same style twice is accepted, as "--va --val" shows; only two different styles
    // clash. With neither option the style is shown. After "--" even "--1" is a value.
    const Case cases[] = {
        {{"xc", "100p", "1MHz"}, "capacitive-reactance", app::OutputStyle::shown, {"100p", "1MHz"}},
        {{"capacitive-reactance", "1n", "1"}, "capacitive-reactance", app::OutputStyle::shown, {"1n", "1"}},
        {{"c"}, "capacitance", app::OutputStyle::shown, {}},
        {{"capacitance", "159", "1000"}, "capacitance", app::OutputStyle::shown, {"159", "1000"}},
        {{"--value", "xl", "1", "60"}, "inductive-reactance", app::OutputStyle::value, {"1", "60"}},
        {{"inductive-reactance", "--json"}, "inductive-reactance", app::OutputStyle::json, {}},
        {{"--va", "--val", "l", "1", "2"}, "inductance", app::OutputStyle::value, {"1", "2"}},
        {{"--j", "inductance"}, "inductance", app::OutputStyle::json, {}},
        // No short options, so a negative number is a value; the form refuses it.
        {{"xc", "-5", "-.5"}, "capacitive-reactance", app::OutputStyle::shown, {"-5", "-.5"}},
        {{"--", "xc", "--1", "2"}, "capacitive-reactance", app::OutputStyle::shown, {"--1", "2"}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.arguments));
        const app::CommandLineAnswer result = answer(test_case.arguments);
        // Asking for a form is neither an interactive start nor a finished answer: run is false,
        // both texts are empty, and form alone carries the request.
        EXPECT_FALSE(result.run);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
        // Both checks must stop the test, since the lines below read through the optional and then
        // through the pointer.
        ASSERT_TRUE(result.form.has_value());
        ASSERT_NE(result.form->calculation, nullptr);
        EXPECT_EQ(result.form->calculation->name, test_case.name);
        // Refusals name it as it was typed.
        EXPECT_EQ(result.form->calculation, app::find_calculation(result.form->typed_name));
        // typed_name must be one of the arguments unchanged: for "c" it stays "c", although the
        // calculation's name is "capacitance".
        EXPECT_NE(std::find(test_case.arguments.begin(), test_case.arguments.end(), result.form->typed_name),
                  test_case.arguments.end());
        EXPECT_EQ(result.form->style, test_case.style);
        if (test_case.values.empty()) {
            // Missing values must be an empty optional, not a pair of empty strings, because that
            // is what tells standard input from arguments.
            EXPECT_FALSE(result.form->values.has_value());
        } else {
            ASSERT_TRUE(result.form->values.has_value());
            // The values keep their order and their text: "-.5" arrives as typed, with no number
            // read from it yet.
            EXPECT_EQ((*result.form->values)[0], test_case.values[0]);
            EXPECT_EQ((*result.form->values)[1], test_case.values[1]);
        }
    }
}

TEST(CommandLine, NoArgumentsOrAnEndOfOptionsAloneRunTheProgram) {
    for (const std::vector<std::string_view>& arguments :
         std::vector<std::vector<std::string_view>>{{}, {"--"}}) {
        const app::CommandLineAnswer result = answer(arguments);
        EXPECT_TRUE(result.run);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
    }
}

// The real binary at a terminal: what it writes, where, and that it leaves
// the terminal's settings alone and sends it no escape sequence.
struct AtTerminal {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // exact, or the start of it for the help
    bool output_is_prefix;
    std::string errors;
};

// A terminal normally turns each "\n" written to it into "\r\n", so "1 uf\n" comes back with a
// carriage return that the expected texts lack.
std::string without_carriage_returns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(CommandLineOfTheProgram, AnswersAtATerminalWithoutTouchingIt) {
    // The last row is a known calculation given a value of the wrong unit: status 1 and a message
    // without the help hint, unlike the status 2 refusals above it.
    const AtTerminal cases[] = {
        {{"--help"}, 0, "Usage: velmorax [OPTION]\n", true, ""},
        {{"-h"}, 0, "Usage: velmorax [OPTION]\n", true, ""},
        {{"--version"}, 0, std::string(version_line) + "Copyright (C) ", true, ""},
        {{"--frobnicate"}, 2, "", false, refusal("unrecognized option '--frobnicate'")},
        {{"word"}, 2, "", false, refusal("unknown calculation 'word'")},
        {{"--", "--version"}, 2, "", false, refusal("unknown calculation '--version'")},
        {{"c", "159", "1000"}, 0, "1 uf\n", false, ""},
        {{"xc", "10mH", "1k"}, 1, "", false, "velmorax: xc: '10mH' is not a capacitance (F)\n"},
    };
    for (const AtTerminal& test_case : cases) {
        SCOPED_TRACE(testing::PrintToString(test_case.arguments));
        PtyOptions options;
        options.arguments = test_case.arguments;
        PtyRunner run(options);
        std::string why;
        ASSERT_TRUE(run.start(&why)) << why;
        // The output is read only after the exit, so that a slow program is not judged on half its
        // text.
        const auto result = run.wait_exit();
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, exited_with(test_case.status));
        const std::string output = without_carriage_returns(run.output());
        if (test_case.output_is_prefix) {
            EXPECT_TRUE(output.starts_with(test_case.output)) << output;
        } else {
            EXPECT_EQ(output, test_case.output);
        }
        // Searches the raw output for the ESC byte, with which terminal control sequences begin.
        EXPECT_EQ(run.output().find('\x1b'), std::string::npos);
        // Compared without removing carriage returns, so standard error must arrive as the program
        // wrote it.
        EXPECT_EQ(run.error_output(), test_case.errors);
        EXPECT_EQ(run.settings_text(), run.settings_text_before());
    }
}

TEST(CommandLineOfTheProgram, AnEndOfOptionsAloneStartsItAsUsual) {
    PtyOptions options;
    options.arguments = {"--"};
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    // Each key is sent only once the screen that expects it has appeared; otherwise the outcome
    // would depend on timing.
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send(testing_support::keys::enter);
    ASSERT_TRUE(run.wait_for_row(19, "Selection is")) << run.screen_dump();
    // The carriage return is what the Enter key sends at a terminal. Choice 5 ends the program,
    // with status 0.
    run.send("5\r");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

TEST(CommandLineOfTheProgram, AFailedWriteOfTheAnswerIsReported) {
    PtyOptions options;
    options.arguments = {"--version"};
    // On Linux /dev/full opens normally but fails every write with ENOSPC. Buffered output may
    // meet that error only when flushed, so the program has to check the flush as well.
    options.stdout_file = "/dev/full";
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    // 255 sets a failed write apart from a refused value (1) and a refused command line (2).
    EXPECT_EQ(*result, exited_with(255));
    EXPECT_EQ(run.error_output(), "velmorax: cannot write standard output: No space left on device\n");
    // Standard output went to the device, so nothing of the version text may turn up on the
    // terminal instead.
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.settings_text(), run.settings_text_before());
}

}  // namespace
