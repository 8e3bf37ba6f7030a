// The form's --si, --exact and --digits, and the three frequencies, in
// every output form and with pairs on standard input; the command lines
// they refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/calculations.h"
#include "app/form/engineering_value.h"
#include "support/form_run.h"

namespace {

using testing_support::FormOutcome;
using testing_support::run_form_with;

// One row of a table: a command line, what is piped to it and the text it must print. The views
// refer to string literals, so rows own no text. The outputs are written by hand rather than taken
// from the formulas, which is what checks the formulas themselves; the --value test below takes
// its expected numbers from the calculation's own row.
struct Printed {
    std::vector<std::string_view> arguments;
    std::string_view input;  // standard input, for a calculation without values
    std::string_view output;
};

// What each prints, worked out by hand: 0.159 / (100p x 1M) is 1590 and
// 1/(2 pi 100p 1M) 1591.549; 1000 / (10m x 6.2832) is 15915.5;
// sqrt(0.159 / (6.2832 x 10m x 1u)) is 1590.77, 1/(2 pi sqrt(10m 1u)) 1591.55.
TEST(ResultOptions, EachCalculationPrintsInTheFormAsked) {
    // A literal is split after \xB5 when an F follows, because a hex escape takes in every hex
    // digit after it and F is one; H is not, so \xB5H needs no split. The --digits rows round the
    // result: 6.2832 x 60 is 376.992 and gives 380 with two digits, 1590.77 Hz gives 1.591 kHz
    // with four. The row with 1e-38 twice gives about 1.59e75, far over a Single's largest 3.4e38,
    // and the same values without --exact are refused further down.
    const Printed cases[] = {
        {{"--si", "xc", "100p", "1MHz"}, "", "1.59 k\xCE\xA9\n"},
        {{"--si", "c", "159", "1k"}, "", "1 \xC2\xB5" "F\n"},
        {{"--exact", "xc", "100p", "1MHz"}, "", "1.59155 k\xCE\xA9\n"},
        {{"--si", "--exact", "xc", "100p", "1MHz"}, "", "1.59155 k\xCE\xA9\n"},
        {{"--si", "l", "6.2832", "1MHz"}, "", "1 \xC2\xB5H\n"},
        {{"--exact", "l", "1", "1"}, "", "159.155 mH\n"},
        {{"--digits", "17", "--exact", "l", "1", "1"}, "", "159.15494309189535 mH\n"},
        {{"--digits=9", "xc", "100p", "1MHz"}, "", "1.58999988 k\xCE\xA9\n"},
        {{"--di", "2", "xl", "1", "60"}, "", "380 \xCE\xA9\n"},
        {{"--digits", "0017", "--exact", "l", "1", "1"}, "", "159.15494309189535 mH\n"},
        // The screens' text stays without them.
        {{"xc", "100p", "1MHz"}, "", "1.59 K\xCE\xA9\n"},
        {{"c", "159", "1k"}, "", "1 uf\n"},
        // The frequencies, which print as --si does.
        {{"fc", "100n", "1k"}, "", "1.59 kHz\n"},
        {{"capacitive-frequency", "100p", "1590"}, "", "1 MHz\n"},
        {{"fl", "10m", "1k"}, "", "15.9155 kHz\n"},
        {{"inductive-frequency", "10m", "1k"}, "", "15.9155 kHz\n"},
        {{"fr", "10m", "1u"}, "", "1.59077 kHz\n"},
        {{"resonant-frequency", "10mH", "1uF"}, "", "1.59077 kHz\n"},
        {{"--exact", "fr", "10m", "1u"}, "", "1.59155 kHz\n"},
        {{"--digits", "4", "fr", "10m", "1u"}, "", "1.591 kHz\n"},
        {{"--si", "fc", "100n", "1k"}, "", "1.59 kHz\n"},
        // Beyond a Single only with --exact.
        {{"--exact", "fc", "1e-38", "1e-38"}, "", "1.59155e+75 Hz\n"},
        // Pairs on standard input.
        {{"fr"}, "10m 1u\n100u 100n\n", "1.59077 kHz\n50.3046 kHz\n"},
        {{"--exact", "fc"}, "100p 1591.549430918953\r\n1n\t1k\n", "1 MHz\n159.155 kHz\n"},
        {{"--si", "xl"}, "1 60\n1m 1k\n", "376.992 \xCE\xA9\n6.2832 \xCE\xA9\n"},
    };
    for (const Printed& printed : cases) {
        // The rows share the assertions below, so a failure would not tell which row it came from
        // without the arguments in its trace.
        SCOPED_TRACE(testing::PrintToString(printed.arguments));
        const FormOutcome outcome = run_form_with(printed.arguments, printed.input);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, "");
        // The whole output is compared, final newline included, so an extra line or blank fails
        // too.
        EXPECT_EQ(outcome.output, printed.output);
    }
}

TEST(ResultOptions, OutsideUtf8MicroIsUAndOhmIsOhm) {
    // The same calculations as for UTF-8, with the signs spelled in ASCII: micro becomes u and the
    // ohm sign becomes ohm. The prefix stays attached to the unit, so 6.28319 millionths of an ohm
    // is uohm. In the last row 1m / (1u x 6.2832) is 159.155, which needs no prefix.
    const Printed cases[] = {
        {{"--si", "xc", "100p", "1MHz"}, "", "1.59 kohm\n"},
        {{"--si", "c", "159", "1k"}, "", "1 uF\n"},
        {{"--exact", "xl", "1u", "1"}, "", "6.28319 uohm\n"},
        {{"fl", "1u", "1m"}, "", "159.155 Hz\n"},
    };
    for (const Printed& printed : cases) {
        SCOPED_TRACE(testing::PrintToString(printed.arguments));
        // The third argument, left to its default in the tests above, is what turns UTF-8 output
        // off here.
        const FormOutcome outcome = run_form_with(printed.arguments, printed.input, false);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, printed.output);
    }
}

// What the form's reader gives for a text.
app::ValueReading read(std::string_view text, app::Quantity quantity, app::PrefixScaling scaling) {
    const app::ValueReading reading = app::read_value(text, quantity, scaling);
    // This must be an EXPECT: GoogleTest's ASSERT macros return without a value, which a function
    // returning a reading cannot do. After a refusal the caller therefore goes on with the reading
    // it got, and the test is already marked as failed.
    EXPECT_EQ(reading.verdict, app::ValueVerdict::accepted) << text;
    return reading;
}

// The name and the two values repeat what the arguments say, so that the expected result can be
// calculated apart from the command line. Nothing ties the two together: a change to the arguments
// has to be made in these fields as well, and exact must be true just when --exact is among the
// arguments.
struct Numbered {
    std::vector<std::string_view> arguments;
    std::string_view name;  // of the calculation
    std::string_view first;
    std::string_view second;
    bool exact;
};

// --value and the JSON result: the row's formula of the values read, a
// Single of the Singles stored, or with --exact a Double of the Doubles of
// the decimals typed; read back as a number, whatever the shortest text
// for it.
TEST(ResultOptions, TheValueAndTheJsonResultAreTheRowsFormulaOfTheValuesRead) {
    // --value has to stand first or second in each row, because the JSON run below replaces it by
    // position.
    const Numbered cases[] = {
        {{"--value", "fc", "100n", "1k"}, "fc", "100n", "1k", false},
        {{"--value", "fl", "10m", "1k"}, "fl", "10m", "1k", false},
        {{"--value", "fr", "10m", "1u"}, "fr", "10m", "1u", false},
        {{"--value", "--exact", "xc", "100p", "1MHz"}, "xc", "100p", "1MHz", true},
        {{"--exact", "--value", "c", "159", "1k"}, "c", "159", "1k", true},
        {{"--value", "--exact", "xl", "1", "60"}, "xl", "1", "60", true},
        {{"--value", "--exact", "l", "4k7", "2.2MHz"}, "l", "4k7", "2.2MHz", true},
        {{"--value", "--exact", "fc", "100p", "1M"}, "fc", "100p", "1M", true},
        {{"--value", "--exact", "fl", "1m", "1k"}, "fl", "1m", "1k", true},
        {{"--value", "--exact", "fr", "10m", "1u"}, "fr", "10m", "1u", true},
        // Decimals no Single holds: 1.23456789012k, 0.1, 2.2u and 4n7.
        {{"--value", "--exact", "c", "1.23456789012k", "0.1"}, "c", "1.23456789012k", "0.1", true},
        {{"--value", "--exact", "fr", "3.3m", "2.2u"}, "fr", "3.3m", "2.2u", true},
        {{"--value", "--exact", "xc", "4n7", "0.1"}, "xc", "4n7", "0.1", true},
        {{"--value", "c", "1.23456789012k", "0.1"}, "c", "1.23456789012k", "0.1", false},
    };
    for (const Numbered& numbered : cases) {
        SCOPED_TRACE(testing::PrintToString(numbered.arguments));
        // The row supplies the quantities, the scaling and both formulas, so this test shows that
        // the command line reads, calculates and prints as its row says, not that the formula is
        // right.
        const app::Calculation& row = *app::find_calculation(numbered.name);
        // Only the first value takes its scaling from the row; the second is read as a plain
        // decimal for each calculation.
        const app::ValueReading first = read(numbered.first, row.value_quantity, row.value_scaling);
        const app::ValueReading second = read(numbered.second, row.second_quantity, app::PrefixScaling::decimal);
        // Without --exact the formula's result is rounded to a Single, then widened to fit this
        // variable. Widening changes nothing, so the exact comparisons below hold for both kinds.
        const double expected = numbered.exact ? row.exact_formula(first.decimal, second.decimal)
                                               : numbers::to_single(row.formula(first.value, second.value));
        const FormOutcome value = run_form_with(numbered.arguments);
        EXPECT_EQ(value.status, 0);
        ASSERT_TRUE(value.output.ends_with('\n'));
        if (numbered.exact) {
            EXPECT_EQ(std::strtod(value.output.c_str(), nullptr), expected) << value.output;
        } else {
            // The text of a Single must be read back as a Single. Read with strtod, a short text
            // such as 0.1 would give the Double nearest 0.1, which differs from the Single nearest
            // 0.1 once that is widened.
            EXPECT_EQ(std::strtof(value.output.c_str(), nullptr), expected) << value.output;
        }

        std::vector<std::string_view> json_arguments = numbered.arguments;
        // Swaps --value for --json in place and leaves --exact where it stands, so both runs
        // calculate with the same options and must give the same number.
        json_arguments[json_arguments[0] == "--value" ? 0 : 1] = "--json";
        const FormOutcome json = run_form_with(json_arguments);
        EXPECT_EQ(json.status, 0);
        const std::size_t result_at = json.output.find("\"result\":");
        // Has to stop the test here, since the position is used next to form a pointer into the
        // text.
        ASSERT_NE(result_at, std::string::npos) << json.output;
        // The 9 is the length of "result": with its quotes and colon. The conversion then stops by
        // itself at the comma after the number. The pointer is into json.output, which must stay
        // unchanged until the number is read.
        const char* const number = json.output.c_str() + result_at + 9;
        if (numbered.exact) {
            EXPECT_EQ(std::strtod(number, nullptr), expected) << json.output;
        } else {
            EXPECT_EQ(std::strtof(number, nullptr), expected) << json.output;
        }
    }
}

// Pieces of the object rather than all of it, so that a row can leave out the numbers it does not
// check. The first test below looks for all the parts, the second for the first one only.
struct Json {
    std::vector<std::string_view> arguments;
    std::vector<std::string_view> parts;  // each in the object, in this order
};

TEST(ResultOptions, TheJsonObjectNamesTheFrequencysValuesAndShowsTheSiText) {
    // The gaps between the parts are where the numbers stand; their keys, their order, the unit
    // and the shown text are fixed. The last row checks just the end: 1 / 6.2832 is 0.159155 H,
    // which two digits make 160 mH.
    const Json cases[] = {
        {{"--json", "fc", "100n", "1k"},
         {"{\"calculation\":\"capacitive-frequency\",", "\"capacitance\":", ",\"reactance\":", ",\"result\":",
          ",\"unit\":\"Hz\",\"shown\":\"1.59 kHz\"}\n"}},
        {{"--json", "fl", "10m", "1k"},
         {"{\"calculation\":\"inductive-frequency\",", "\"inductance\":", ",\"reactance\":", ",\"result\":",
          ",\"unit\":\"Hz\",\"shown\":\"15.9155 kHz\"}\n"}},
        {{"--json", "fr", "10m", "1u"},
         {"{\"calculation\":\"resonant-frequency\",", "\"inductance\":", ",\"capacitance\":", ",\"result\":",
          ",\"unit\":\"Hz\",\"shown\":\"1.59077 kHz\"}\n"}},
        {{"--json", "--exact", "xc", "100p", "1MHz"},
         {"{\"calculation\":\"capacitive-reactance\",", "\"capacitance\":", ",\"frequency\":", ",\"result\":",
          ",\"unit\":\"ohm\",\"shown\":\"1.59155 k\xCE\xA9\"}\n"}},
        {{"--json", "--si", "c", "159", "1k"},
         {"{\"calculation\":\"capacitance\",", "\"reactance\":", ",\"frequency\":", ",\"result\":",
          ",\"unit\":\"F\",\"shown\":\"1 \xC2\xB5" "F\"}\n"}},
        {{"--json", "--digits", "2", "l", "1", "1"}, {",\"unit\":\"H\",\"shown\":\"160 mH\"}\n"}},
    };
    for (const Json& json : cases) {
        SCOPED_TRACE(testing::PrintToString(json.arguments));
        const FormOutcome outcome = run_form_with(json.arguments);
        EXPECT_EQ(outcome.status, 0);
        std::size_t at = 0;
        for (const std::string_view part : json.parts) {
            // Each search begins where the part before was found, so a part that stands earlier in
            // the text is not found and the order is checked too.
            at = outcome.output.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " in " << outcome.output;
        }
        // The last part closes the object and the line, so this shows that nothing is written
        // after them.
        EXPECT_TRUE(outcome.output.ends_with(json.parts.back()));
    }
}

// The values in the object are those calculated from: the Singles, or with
// --exact the Doubles of the decimals typed, each in its shortest text.
TEST(ResultOptions, TheJsonValuesAreThoseCalculatedFrom) {
    // 441363265625u is 441363.265625, exactly halfway between the Singles 441363.25 and
    // 441363.28125. The scaling used for xc gives the upper one, whose shortest text is 441363.28,
    // while --exact keeps the decimal as typed. The comma that ends each part matters: without it
    // 0.1 would also match a longer number such as 0.10000000149.
    const Json cases[] = {
        {{"--json", "--exact", "c", "1.23456789012k", "0.1"}, {"\"reactance\":1234.56789012,\"frequency\":0.1,"}},
        {{"--json", "c", "1.23456789012k", "0.1"}, {"\"reactance\":1234.5679,\"frequency\":0.1,"}},
        {{"--json", "--exact", "fr", "3.3m", "2.2u"}, {"\"inductance\":0.0033,\"capacitance\":2.2e-06,"}},
        {{"--json", "--exact", "xc", "100p", "1MHz"}, {"\"capacitance\":1e-10,\"frequency\":1e+06,"}},
        {{"--json", "--exact", "xc", "441363265625u", "1"}, {"\"capacitance\":441363.265625,"}},
        {{"--json", "xc", "441363265625u", "1"}, {"\"capacitance\":441363.28,"}},
    };
    for (const Json& json : cases) {
        SCOPED_TRACE(testing::PrintToString(json.arguments));
        const FormOutcome outcome = run_form_with(json.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.output.find(json.parts[0]), std::string::npos) << outcome.output;
    }
}

// The errors field leaves out the closing hint, which the loop adds for status 2. Status 2 is for
// a command line that cannot be followed, status 1 for values that cannot be calculated with.
struct Refused {
    std::vector<std::string_view> arguments;
    int status;
    std::string_view errors;
};

constexpr std::string_view try_help = "Try 'velmorax --help' for more information.\n";

TEST(ResultOptions, WhatCannotBeFollowedIsRefused) {
    // The limit on digits depends on --exact wherever it stands: 10 is refused without it, while
    // 17 before --exact is accepted in the first test. The twenty nines exceed 64 bits and must be
    // refused like any other number out of range. The word after --digits is its argument even
    // when it starts with a dash, as -3 does, and an abbreviated --d is reported by its full name.
    const Refused cases[] = {
        {{"--digits", "0", "xc"}, 2, "velmorax: invalid number of digits '0': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "10", "xc"}, 2, "velmorax: invalid number of digits '10': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "18", "--exact", "xc"}, 2,
         "velmorax: invalid number of digits '18': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits=", "xc"}, 2, "velmorax: invalid number of digits '': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "+5", "xc"}, 2, "velmorax: invalid number of digits '+5': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "5x", "xc"}, 2, "velmorax: invalid number of digits '5x': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "99999999999999999999", "xc"}, 2,
         "velmorax: invalid number of digits '99999999999999999999': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits", "-3", "xc"}, 2, "velmorax: invalid number of digits '-3': from 1 to 9, or to 17 with '--exact'\n"},
        {{"--digits"}, 2, "velmorax: option '--digits' requires an argument\n"},
        {{"xc", "--digits"}, 2, "velmorax: option '--digits' requires an argument\n"},
        {{"--si", "--value", "xc"}, 2, "velmorax: options '--value' and '--si' cannot be used together\n"},
        {{"--value", "--digits", "3", "xc"}, 2, "velmorax: options '--value' and '--digits' cannot be used together\n"},
        {{"--si=1", "xc"}, 2, "velmorax: option '--si' doesn't allow an argument\n"},
        {{"--exact=yes", "xc"}, 2, "velmorax: option '--exact' doesn't allow an argument\n"},
        {{"--si"}, 2, "velmorax: option '--si' needs a CALCULATION\n"},
        {{"--exact"}, 2, "velmorax: option '--exact' needs a CALCULATION\n"},
        {{"--d", "3"}, 2, "velmorax: option '--digits' needs a CALCULATION\n"},
        {{"fr", "1m"}, 2, "velmorax: missing CAPACITANCE after '1m'\n"},
        {{"fc", "1n"}, 2, "velmorax: missing REACTANCE after '1n'\n"},
        {{"fl", "1m", "1k", "2"}, 2, "velmorax: extra operand '2'\n"},
        {{"fr", "10mF", "1u"}, 1, "velmorax: fr: '10mF' is not an inductance (H)\n"},
        {{"fr", "10m", "1uH"}, 1, "velmorax: fr: '1uH' is not a capacitance (F)\n"},
        {{"fc", "1n", "1kHz"}, 1, "velmorax: fc: '1kHz' is not a reactance (ohms)\n"},
        {{"fl", "0", "1k"}, 1, "velmorax: fl: '0' must be a positive value\n"},
        {{"--exact", "fl", "1m", "-1"}, 1, "velmorax: fl: '-1' must be a positive value\n"},
        {{"fc", "1e-38", "1e-38"}, 1, "velmorax: fc: Overflow\n"},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(testing::PrintToString(refused.arguments));
        const FormOutcome outcome = run_form_with(refused.arguments);
        EXPECT_EQ(outcome.status, refused.status);
        // A refusal leaves standard output empty, so a script reading it never takes an error for
        // a result.
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors, std::string(refused.errors) + std::string(refused.status == 2 ? try_help : ""));
    }
}

// A line of pairs with one value names both that are wanted; what the line
// then writes to standard output is the form's affair, not this test's.
TEST(ResultOptions, APairOnStandardInputNamesTheTwoValuesOfItsCalculation) {
    const FormOutcome outcome = run_form_with(std::vector<std::string_view>{"fr"}, "10m 1u\n1m\n");
    EXPECT_EQ(outcome.status, 1);
    // The first line's answer stands although the second line is refused. Only the start is
    // compared, which leaves open what follows it.
    EXPECT_TRUE(outcome.output.starts_with("1.59077 kHz\n")) << outcome.output;
    EXPECT_EQ(outcome.errors, "velmorax: fr: line 2: expected an inductance and a capacitance, found 1 value\n");
}

// The help names each option and calculation, and every example it gives
// prints what the help says it prints.
TEST(ResultOptions, TheHelpShowsEachFormAndItsExamplesHold) {
    const std::string help = app::answer_command_line(std::vector<std::string_view>{"--help"}).output;
    for (const std::string_view part :
         {"--si", "--exact", "--digits N", "capacitive-frequency, fc", "inductive-frequency, fl",
          "resonant-frequency, fr", "velmorax --si ", "velmorax --exact ", "velmorax fc "}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // Counts the lines really run, because a help text in which no line was recognised as an
    // example would otherwise pass.
    int examples = 0;
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
        const std::string_view line = std::string_view(help).substr(start, end - start);
        // Moved on before the continue below, as the loop's own step searches from here; any later
        // and a line that is no example would be found again without end.
        start = end + 1;
        const std::size_t prints = line.find(" prints ");
        if (!line.starts_with("  velmorax ") || prints == std::string_view::npos) {
            continue;
        }
        std::vector<std::string_view> arguments;
        // The 11 is the length of the two blanks, the program's name and the blank after it. What
        // is left up to " prints " is the arguments. These are views into help, which outlives
        // them.
        std::string_view words = line.substr(11, prints - 11);
        while (!words.empty()) {
            const std::size_t blank = words.find(' ');
            // A blank at the front means a run of blanks, as in aligned columns; it is dropped
            // without adding an empty argument. For the last word find gives npos, so substr takes
            // all that is left and the step below empties the view.
            if (blank != 0) {
                arguments.push_back(words.substr(0, blank));
            }
            words.remove_prefix(blank == std::string_view::npos ? words.size() : blank + 1);
        }
        std::string_view printed = line.substr(prints + 8);
        // Cuts off a remark in parentheses after the output. Without one, find gives npos and the
        // whole rest of the line is kept.
        printed = printed.substr(0, printed.find(" ("));
        SCOPED_TRACE(line);
        // Run with UTF-8 off, so the help has to give its examples in the ASCII spelling, such as
        // kohm or uF.
        EXPECT_EQ(run_form_with(arguments, {}, false).output, std::string(printed) + "\n");
        ++examples;
    }
    EXPECT_GE(examples, 5);
}

}  // namespace
