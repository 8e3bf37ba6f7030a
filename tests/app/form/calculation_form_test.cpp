// The form for scripts over streams of the test's own: what a calculation
// prints in each style and locale, the refusals and their statuses, pairs
// from standard input with bad lines mixed in and split across reads at
// every place, and failing output and input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/form/calculation_form.h"
#include "app/form/command_line.h"
#include "app/form/streams.h"

namespace {

// Runs the form in memory and compares its exit status, standard output and standard error with
// the exact bytes expected. Arguments go through `app::answer_command_line`, and the form it gives
// is run by `app::run_form` on a FakeStreams, which feeds the input and records what is written.
// Calculations given as arguments go through run_arguments; tables of input lines go through
// expect_lines, which repeats a case for a range of read sizes. A FakeStreams keeps its read
// position and its records, so it serves one run, with its input, chunk and errors set beforehand.
constexpr std::string_view ohm_utf8 = "\xCE\xA9";

// Standard input handed over `chunk` bytes a read; output and errors kept
// apart and, in `log`, in the order they were written.
class FakeStreams final : public app::Streams {
public:
    std::string input;
    // The largest count one read hands over; npos leaves the caller's buffer as the only cap. It
    // must not be 0 while input is left: the read would return no bytes and no error, just as at
    // the end of the input.
    std::size_t chunk = std::string::npos;
    // An errno value, where 0 stands for an ordinary end of input.
    int read_error = 0;   // once the input is used up
    int write_error = 0;  // for every write of output
    std::string output;
    std::string errors;
    // Keeping the two streams apart loses their order relative to each other; this joined copy is
    // what lets a test check that a refusal comes after the earlier answers.
    std::string log;
    // The length of `output` at the start of each read. Entry 0 is taken before any input is
    // handed over, so entry 1 shows what was written in response to the first chunk alone.
    std::vector<std::size_t> output_at_each_read;
    // Counts attempts, failed ones included.
    int output_writes = 0;

    // Hands over the next piece of `input`. With 18 bytes of input and a chunk of 10, a large
    // enough buffer gets 10 bytes, then 8, then 0, and the 0 without an error is the end of the
    // input.
    platform::ReadResult read_input(char* buffer, std::size_t size) override {
        output_at_each_read.push_back(output.size());
        // The error waits until the last byte has been delivered, so the lines before it reach the
        // form by successful reads and their answers can be checked too.
        if (read_at_ == input.size() && read_error != 0) {
            return platform::ReadResult{0, platform::SystemError{read_error}};
        }
        // The smallest of the room in the buffer, the chunk and what is left. Once the input is
        // used up the last of these is 0, so nothing is copied and the position stays at the end.
        const std::size_t count = std::min({size, chunk, input.size() - read_at_});
        std::memcpy(buffer, input.data() + read_at_, count);
        read_at_ += count;
        return platform::ReadResult{count, {}};
    }
    platform::SystemError write_output(std::string_view text) override {
        // Counted before the failure check, so a test can tell that the form stopped after one
        // failed write and did not try again.
        ++output_writes;
        // A failing write stores nothing: `output` and `log` hold accepted text only.
        if (write_error != 0) {
            return platform::SystemError{write_error};
        }
        output += text;
        log += text;
        return {};
    }
    // Has no result to return, so a failure of standard error cannot be played through this class.
    void write_errors(std::string_view text) override {
        errors += text;
        log += text;
    }

private:
    // Only moves forward and is not reset, so a second run on the same object would start where
    // the first one stopped reading.
    std::size_t read_at_ = 0;
};

struct Outcome {
    // What run returned: the form's exit status, or -1 when the command line gave no form.
    int status;
    std::string output;
    std::string errors;
};

// The arguments as the command line reads them, then the form.
int run(FakeStreams& streams, std::vector<std::string_view> arguments, bool utf8 = true) {
    const app::CommandLineAnswer answer = app::answer_command_line(arguments);
    // EXPECT records the failure but does not stop the function, so the check below is still
    // needed before the optional is dereferenced. The -1 it returns matches none of the statuses
    // expected in these tests (0, 1, 141 and 255), so it cannot pass for a real result.
    EXPECT_TRUE(answer.form.has_value()) << answer.errors;
    if (!answer.form) {
        return -1;
    }
    return app::run_form(streams, *answer.form, utf8);
}

// For arguments that hold the values themselves: the streams are new and their input is empty.
// Moving the vector moves only the views; the characters stay with the caller, who must keep them
// until the run is over.
Outcome run_arguments(std::vector<std::string_view> arguments, bool utf8 = true) {
    FakeStreams streams;
    const int status = run(streams, std::move(arguments), utf8);
    return {status, streams.output, streams.errors};
}

// One calculation that succeeds. The status 0 and the empty standard error are the same for the
// whole table, so they are checked in the loop and are not fields.
struct Shown {
    std::vector<std::string_view> arguments;
    // Whether the ohm sign may be written as UTF-8; when false, plain output has the letter O in
    // its place.
    bool utf8;
    std::string output;
};

// GoogleTest finds this overload by the argument's type and uses it to name the case in a failure.
// It prints the arguments alone, so two rows that differ only in `utf8` get the same name.
void PrintTo(const Shown& c, std::ostream* out) { *out << testing::PrintToString(c.arguments); }

TEST(CalculationForm, PrintsWhatTheScreenShowsAfterItsResultLabel) {
    const std::string ohm(ohm_utf8);
    // Worked for the first row: 0.159 / (100e-12 * 1e6) is about 1590, which the screen's style
    // shows as 1.59 K, while --value gives the Single behind it, 1589.9999. The two --json rows
    // with the same arguments expect the same bytes for either `utf8`, because the JSON keeps the
    // ohm sign in UTF-8 even where plain output falls back to O.
    const Shown cases[] = {
        {{"xc", "100p", "1MHz"}, true, "1.59 K" + ohm + "\n"},
        {{"xc", "100p", "1MHz"}, false, "1.59 KO\n"},
        {{"xc", "1u", "1000"}, true, "159 " + ohm + "\n"},
        {{"xc", "1u", "1000"}, false, "159 O\n"},
        {{"xc", "1u", "1000000"}, true, "159 mili" + ohm + "\n"},
        {{"xc", "100p", "1000"}, true, "1.59 M" + ohm + "\n"},
        {{"c", "159", "1000"}, true, "1 uf\n"},
        {{"capacitance", "1", "1"}, true, ".159 farads\n"},
        {{"c", "1E6", "1000"}, true, "159 pf\n"},
        {{"c", "1M", "1k"}, true, "159 pf\n"},
        {{"xl", "1", "60"}, true, "376.992 " + ohm + "\n"},
        {{"xl", "1m", "100"}, true, "628.3201 mili" + ohm + "\n"},
        // Exactly 999999 ohms, the kilohm row's limit.
        {{"xl", "159154.421875", "1"}, true, "999.999 K" + ohm + "\n"},
        {{"inductive-reactance", "10", "1E5"}, true, "6.2832 M" + ohm + "\n"},
        {{"l", "376.992", "60"}, true, "1 Henerys\n"},
        {{"l", "6.2832", "1MHz"}, true, "1 uh\n"},
        {{"inductance", "6.2832E4", "1"}, true, "10 Kh\n"},
        {{"--value", "xc", "100p", "1MHz"}, true, "1589.9999\n"},
        {{"--value", "c", "159", "1000"}, true, "1e-06\n"},
        {{"--value", "xl", "1", "60"}, false, "376.99197\n"},
        // The shortest text that reads back, plain from a ten-thousandth to
        // below a million.
        {{"--value", "xc", "1p", "7"}, true, "2.2714284e+10\n"},
        {{"--value", "xc", "1p", "1"}, true, "1.59e+11\n"},
        {{"--value", "c", "1", "1"}, true, "0.159\n"},
        {{"--value", "c", "1", "1000"}, true, "0.00015899999\n"},
        {{"--value", "c", "1", "1e4"}, true, "1.59e-05\n"},
        {{"--value", "xl", "1", "1e6"}, true, "6.2832e+06\n"},
        {{"--value", "l", "6.2832e5", "1"}, true, "100000\n"},
        {{"--value", "l", "6.2832e6", "1"}, true, "1.00000006e+06\n"},
        // A prefix is the decimal it names; p and u of the capacitance are
        // scaled as its screen scales them.
        {{"xc", "1p", "196599k"}, true, "808.7528 " + ohm + "\n"},
        {{"xc", "1p", "196599000"}, true, "808.7528 " + ohm + "\n"},
        {{"--value", "xc", "1n", "1"}, true, "1.59e+08\n"},
        {{"--json", "xc", "100p", "1MHz"},
         true,
         "{\"calculation\":\"capacitive-reactance\",\"capacitance\":1e-10,\"frequency\":1e+06,"
         "\"result\":1589.9999,\"unit\":\"ohm\",\"shown\":\"1.59 K" +
             ohm + "\"}\n"},
        {{"--json", "xc", "100p", "1MHz"},
         false,
         "{\"calculation\":\"capacitive-reactance\",\"capacitance\":1e-10,\"frequency\":1e+06,"
         "\"result\":1589.9999,\"unit\":\"ohm\",\"shown\":\"1.59 K" +
             ohm + "\"}\n"},
        {{"--json", "c", "159", "1000"},
         true,
         "{\"calculation\":\"capacitance\",\"reactance\":159,\"frequency\":1000,\"result\":1e-06,"
         "\"unit\":\"F\",\"shown\":\"1 uf\"}\n"},
        {{"--json", "l", "6.2832E4", "1"},
         true,
         "{\"calculation\":\"inductance\",\"reactance\":62832,\"frequency\":1,\"result\":10000,"
         "\"unit\":\"H\",\"shown\":\"10 Kh\"}\n"},
        {{"--json", "xl", "2u2", "50"},
         true,
         "{\"calculation\":\"inductive-reactance\",\"inductance\":2.2e-06,\"frequency\":50,"
         "\"result\":0.00069115194,\"unit\":\"ohm\",\"shown\":\".6911519 mili" +
             ohm + "\"}\n"},
    };
    for (const Shown& c : cases) {
        // Names the row in any failure below; without it a mismatch would show the two texts but
        // not the arguments they came from.
        SCOPED_TRACE(testing::PrintToString(c));
        const Outcome outcome = run_arguments(c.arguments, c.utf8);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.errors, "");
    }
}

// One refused command. `errors` is the whole text of standard error, line end included, so an
// extra line or a missing hint fails the comparison.
struct Refusal {
    std::vector<std::string_view> arguments;
    std::string errors;
};

// PrintToString escapes control bytes, so the row with an escape sequence appears as readable text
// in a failure message.
void PrintTo(const Refusal& c, std::ostream* out) { *out << testing::PrintToString(c.arguments); }

TEST(CalculationForm, ARefusalIsOneLineOnStandardErrorWithStatusOneAndNothingOnStandardOutput) {
    // One character more than the 255 a value may have. The table holds only a view of it, so it
    // has to be declared before the table and outlive it.
    const std::string long_value(256, '1');
    // The range rows fail at different stages. 4e38 is above the largest Single, about 3.4e38, and
    // 1e-50 is below the smallest, about 1.4e-45, so the value itself is refused and quoted. 1e-30
    // and 1e-30 are both valid, but 0.159 / 1e-60 is about 1.6e59, so the result overflows and the
    // message quotes no value. With 1e30 twice the result is about 1.6e-61, below the range.
    const Refusal cases[] = {
        {{"xc", "10mH", "1k"}, "velmorax: xc: '10mH' is not a capacitance (F)\n"},
        {{"xc", "100p", "1M\xCE\xA9"}, "velmorax: xc: '1M\xCE\xA9' is not a frequency (Hz)\n"},
        {{"c", "1F", "1k"}, "velmorax: c: '1F' is not a reactance (ohms)\n"},
        {{"xl", "4.7x", "1k"}, "velmorax: xl: '4.7x' is not an inductance (H)\n"},
        {{"inductance", "", "1k"}, "velmorax: inductance: '' is not a reactance (ohms)\n"},
        {{"capacitive-reactance", "0", "1k"}, "velmorax: capacitive-reactance: '0' must be a positive value\n"},
        {{"c", "-5", "1000"}, "velmorax: c: '-5' must be a positive value\n"},
        {{"c", "159", "-0"}, "velmorax: c: '-0' must be a positive value\n"},
        {{"xc", "4e38", "1"}, "velmorax: xc: '4e38': Overflow\n"},
        {{"l", "1", "1e-50"}, "velmorax: l: '1e-50' is below the single-precision range\n"},
        {{"c", "1e-30", "1e-30"}, "velmorax: c: Overflow\n"},
        {{"xl", "3e38", "3e38"}, "velmorax: xl: Overflow\n"},
        {{"c", "1e30", "1e30"}, "velmorax: c: the result is below the single-precision range\n"},
        // Control codes never reach a terminal through a refusal.
        {{"xc", "1\x1b[2J\n", "1"}, "velmorax: xc: '1?[2J?' is not a capacitance (F)\n"},
        {{"xc", "1\x7f" "2", "1"}, "velmorax: xc: '1?2' is not a capacitance (F)\n"},
        {{"xc", long_value, "1"}, "velmorax: xc: a value of more than 255 characters\n"},
        // The usual mistakes, with what was meant where mending gives a value.
        {{"xc", "100 pF", "1k"},
         "velmorax: xc: '100 pF' is not a capacitance (F); write it without the blank: '100pF'\n"},
        {{"xc", "100p", "1\tMHz"},
         "velmorax: xc: '1?MHz' is not a frequency (Hz); write it without the blank: '1MHz'\n"},
        {{"c", "4.7 k", "1k"}, "velmorax: c: '4.7 k' is not a reactance (ohms); write it without the blank: '4.7k'\n"},
        {{"xc", "1 5", "1k"}, "velmorax: xc: '1 5' is not a capacitance (F)\n"},
        {{"xc", "1n", "1meg"}, "velmorax: xc: '1meg' is not a frequency (Hz); mega is 'M': '1M'\n"},
        // A value split at its blank, the frequency not yet given.
        {{"xc", "100", "pF"},
         "velmorax: xc: 'pF' is not a frequency (Hz); write it without the blank, '100pF', and a frequency after it\n"},
        {{"fr", "10", "mH"},
         "velmorax: fr: 'mH' is not a capacitance (F); write it without the blank, '10mH', and a capacitance after "
         "it\n"},
        {{"fc", "1n", "F"},
         "velmorax: fc: 'F' is not a reactance (ohms); write it without the blank, '1nF', and a reactance after it\n"},
        // Not where the second could be a value of its own, or the two make
        // none.
        {{"xc", "100", "k"}, "velmorax: xc: 'k' is not a frequency (Hz)\n"},
        {{"xl", "10", "m"}, "velmorax: xl: 'm' is not a frequency (Hz)\n"},
        {{"xc", "100p", "pF"}, "velmorax: xc: 'pF' is not a frequency (Hz)\n"},
        {{"xc", "100", ""}, "velmorax: xc: '' is not a frequency (Hz)\n"},
        {{"xc", "100", "5pF"}, "velmorax: xc: '5pF' is not a frequency (Hz)\n"},
        {{"xc", "1n", "2.2MEGHz"}, "velmorax: xc: '2.2MEGHz' is not a frequency (Hz); mega is 'M': '2.2MHz'\n"},
        {{"l", "1Meg", "1"}, "velmorax: l: '1Meg' is not a reactance (ohms); mega is 'M': '1M'\n"},
        {{"xc", "1PF", "1k"}, "velmorax: xc: '1PF' is not a capacitance (F); prefixes are case-sensitive: '1pF'\n"},
        {{"xc", "1NF", "1k"}, "velmorax: xc: '1NF' is not a capacitance (F); prefixes are case-sensitive: '1nF'\n"},
        {{"xc", "4N7", "1k"}, "velmorax: xc: '4N7' is not a capacitance (F); prefixes are case-sensitive: '4n7'\n"},
        {{"xc", "1U", "1k"}, "velmorax: xc: '1U' is not a capacitance (F); prefixes are case-sensitive: '1u'\n"},
        {{"xc", "1n", "1g"}, "velmorax: xc: '1g' is not a frequency (Hz); prefixes are case-sensitive: '1G'\n"},
        {{"xc", "1u", "1,5k"}, "velmorax: xc: '1,5k' is not a frequency (Hz); the decimal point is '.': '1.5k'\n"},
        {{"xc", "1,5u", "1k"}, "velmorax: xc: '1,5u' is not a capacitance (F); the decimal point is '.': '1.5u'\n"},
        // No hint where the letter is a unit's, or the mended text no value.
        {{"xc", "1n", "1F"}, "velmorax: xc: '1F' is not a frequency (Hz)\n"},
        {{"xc", "1H", "1k"}, "velmorax: xc: '1H' is not a capacitance (F)\n"},
        {{"xc", "1PH", "1k"}, "velmorax: xc: '1PH' is not a capacitance (F)\n"},
        {{"xc", "1,5,5u", "1k"}, "velmorax: xc: '1,5,5u' is not a capacitance (F)\n"},
        {{"xc", "1mega", "1k"}, "velmorax: xc: '1mega' is not a capacitance (F)\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        const Outcome outcome = run_arguments(c.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors, c.errors);
    }
}

// Bad lines among good ones: each bad one named with its number, the rest
// computed. Every line gives one line out: an answer, or an empty line for
// a blank or a refused one. CR LF ends a line too, and the last line needs
// no line end.
constexpr std::string_view mixed_input =
    "100p 1MHz\n"
    "\n"
    "   \t  \n"
    "10mH 1k\n"
    "1u\t1000\n"
    "1u 1000 5\n"
    "1u\n"
    "  4e38   1  \n"
    "1n 1k\r\n"
    "0 1\n"
    "2u2 50";

const std::string mixed_output = "1.59 K" + std::string(ohm_utf8) + "\n\n\n\n159 " + std::string(ohm_utf8) +
                                 "\n\n\n\n159 K" + std::string(ohm_utf8) + "\n\n1.445455 K" +
                                 std::string(ohm_utf8) + "\n";

constexpr std::string_view mixed_errors =
    "velmorax: xc: line 4: '10mH' is not a capacitance (F)\n"
    "velmorax: xc: line 6: expected a capacitance and a frequency, found 3 values\n"
    "velmorax: xc: line 7: expected a capacitance and a frequency, found 1 value\n"
    "velmorax: xc: line 8: '4e38': Overflow\n"
    "velmorax: xc: line 10: '0' must be a positive value\n";

// One refused line is enough for status 1, although the lines around it are answered.
TEST(CalculationForm, PairsFromStandardInputWithBadLinesMixedIn) {
    FakeStreams streams;
    streams.input = mixed_input;
    EXPECT_EQ(run(streams, {"xc"}), 1);
    EXPECT_EQ(streams.output, mixed_output);
    EXPECT_EQ(streams.errors, mixed_errors);
    // Each refusal follows the answers to the lines before it.
    const std::string ohm(ohm_utf8);
    EXPECT_EQ(streams.log, "1.59 K" + ohm + "\n\n\n" + "velmorax: xc: line 4: '10mH' is not a capacitance (F)\n" +
                               "\n159 " + ohm + "\n" +
                               "velmorax: xc: line 6: expected a capacitance and a frequency, found 3 values\n"
                               "\nvelmorax: xc: line 7: expected a capacitance and a frequency, found 1 value\n"
                               "\nvelmorax: xc: line 8: '4e38': Overflow\n" +
                               "\n159 K" + ohm + "\n" + "velmorax: xc: line 10: '0' must be a positive value\n" +
                               "\n1.445455 K" + ohm + "\n");
}

TEST(CalculationForm, TheSameAnswersWhereverTheReadsSplitTheLines) {
    for (std::size_t chunk = 1; chunk <= mixed_input.size(); ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FakeStreams streams;
        streams.input = mixed_input;
        streams.chunk = chunk;
        EXPECT_EQ(run(streams, {"xc"}), 1);
        EXPECT_EQ(streams.output, mixed_output);
        EXPECT_EQ(streams.errors, mixed_errors);
    }
}

TEST(CalculationForm, AllGoodLinesOrNoneGiveStatusZero) {
    for (const std::string_view input : {"", "\n\n", "100p 1MHz\n1u 1000\n", "  159\t1000  "}) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        FakeStreams streams;
        streams.input = input;
        // The input that contains 159 is meant as a reactance, so it is run as "c", where 159 and
        // 1000 give 1 uf; the others hold capacitances or nothing and are run as "xc".
        EXPECT_EQ(run(streams, {input.find("159") != std::string_view::npos ? "c" : "xc"}), 0);
        EXPECT_EQ(streams.errors, "");
    }
}

// One input and all that it should produce. `input` and `errors` are views, and some callers join
// the expected errors in the call itself; such a string lives only until the call to expect_lines
// ends, so cases of that kind must not be stored for later use.
struct LineCase {
    std::string_view input;
    std::string output;
    std::string_view errors;
};

// The escaped form makes a carriage return, a line feed or a byte-order mark visible in the name
// of the case.
void PrintTo(const LineCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.input)); }

// Each case read whole and split at every place.
void expect_lines(std::vector<std::string_view> arguments, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        // The lower bound of 1 gives an empty input one run; its size of 0 would otherwise skip
        // the loop and the case would pass without being tested.
        for (std::size_t chunk = 1; chunk <= std::max<std::size_t>(c.input.size(), 1); ++chunk) {
            SCOPED_TRACE(testing::PrintToString(c) + ", chunk " + std::to_string(chunk));
            FakeStreams streams;
            streams.input = c.input;
            streams.chunk = chunk;
            // The status follows from the case: any expected message means a refused line, hence
            // 1, and none means 0.
            EXPECT_EQ(run(streams, arguments), c.errors.empty() ? 0 : 1);
            EXPECT_EQ(streams.output, c.output);
            EXPECT_EQ(streams.errors, c.errors);
        }
    }
}

// As in batch: a carriage return, a line feed, or the two together end a
// line, wherever the reads split them.
TEST(CalculationForm, CarriageReturnLineFeedAndBothEachEndALine) {
    const std::string answer = "159 " + std::string(ohm_utf8) + "\n";
    // The number of empty lines out shows how many lines were counted. LF CR is two lines and CR
    // LF one; CR CR LF is two, a CR alone and then a pair. With a chunk of 1 the two halves of a
    // pair arrive in separate reads, so the form has to remember that a CR came last, or the LF
    // would add an empty line and shift the later line numbers.
    expect_lines({"xc"}, {
        {"", "", ""},
        {"\n", "\n", ""},
        {"\r", "\n", ""},
        {"\r\n", "\n", ""},
        {"\n\r", "\n\n", ""},
        {"\r\r", "\n\n", ""},
        {"\r\n\r", "\n\n", ""},
        {"1u 1000\r", answer, ""},
        {"1u 1000 \r\n", answer, ""},
        {"1u 1000\r1u 1000\n1u 1000\r\n1u 1000", answer + answer + answer + answer, ""},
        {"1u 1000\r\r\n", answer + "\n", ""},
        {"1u\r1000\n", "\n\n",
         "velmorax: xc: line 1: expected a capacitance and a frequency, found 1 value\n"
         "velmorax: xc: line 2: expected a capacitance and a frequency, found 1 value\n"},
        {"1u 1000\r 5\n", answer + "\n",
         "velmorax: xc: line 2: expected a capacitance and a frequency, found 1 value\n"},
    });
}

// A comment runs from a # that begins a word to the end of the line; a
// byte-order mark at the very start of the input is passed over.
TEST(CalculationForm, CommentsAndAByteOrderMarkArePassedOver) {
    const std::string answer = "159 " + std::string(ohm_utf8) + "\n";
    // A line with only a comment still gives its empty line out, so output and input stay in step.
    // In "1000#" the mark does not begin a word and stays part of the value, which is then
    // refused. Some literals are split after a hex escape because a digit that follows, such as
    // the 1 of "1u", would be read as part of the escape.
    expect_lines({"xc"}, {
        {"# capacitor, frequency\n1u 1000\n", "\n" + answer, ""},
        {"1u 1000 # the filter\n#\n", answer + "\n", ""},
        {"1u 1000\t#no blank after the mark", answer, ""},
        {"   # indented\r\n1u 1000", "\n" + answer, ""},
        {"\xEF\xBB\xBF" "1u 1000\n", answer, ""},
        {"\xEF\xBB\xBF\n1u 1000", "\n" + answer, ""},
        {"\xEF\xBB\xBF# header\n", "\n", ""},
        {"1u 1000#\n", "\n", "velmorax: xc: line 1: '1000#' is not a frequency (Hz)\n"},
        {"1u # 1000\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 1 value\n"},
        // Only at the start of the input, and only once.
        {"1u 1000\n\xEF\xBB\xBF" "1u 1000\n", answer + "\n",
         "velmorax: xc: line 2: '\xEF\xBB\xBF" "1u' is not a capacitance (F)\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "1u 1000\n", "\n",
         "velmorax: xc: line 1: '\xEF\xBB\xBF" "1u' is not a capacitance (F)\n"},
        {"\xEF\xBB" "1u 1000\n", "\n", "velmorax: xc: line 1: '\xEF\xBB" "1u' is not a capacitance (F)\n"},
    });
}

// With --json a refused line is an object of its number, its text and the
// reason, so that a reader stays in step; the text is UTF-8 whatever was
// typed.
TEST(CalculationForm, WithJsonARefusedLineIsAnObjectNamingIt) {
    const std::string answer =
        "{\"calculation\":\"capacitance\",\"reactance\":159,\"frequency\":1000,\"result\":1e-06,"
        "\"unit\":\"F\",\"shown\":\"1 uf\"}\n";
    expect_lines({"--json", "c"}, {
        {"159 1000\nbad 1\n\n159 1000", answer + "{\"line\":2,\"input\":\"bad 1\",\"error\":\"'bad' is not a reactance (ohms)\"}\n\n" +
                                            answer,
         "velmorax: c: line 2: 'bad' is not a reactance (ohms)\n"},
        {"  \"\\1\"\t2 # x\r\n",
         "{\"line\":1,\"input\":\"  \\\"\\\\1\\\"\\u00092 # x\",\"error\":\"'\\\"\\\\1\\\"' is not a reactance (ohms)\"}\n",
         "velmorax: c: line 1: '\"\\1\"' is not a reactance (ohms)\n"},
        {"4\xCE\xA9 1\xFF\n",
         "{\"line\":1,\"input\":\"4\xCE\xA9 1\xEF\xBF\xBD\",\"error\":\"'1\xEF\xBF\xBD' is not a frequency (Hz)\"}\n",
         "velmorax: c: line 1: '1\xFF' is not a frequency (Hz)\n"},
        {"1 2 3\n",
         "{\"line\":1,\"input\":\"1 2 3\",\"error\":\"expected a reactance and a frequency, found 3 values\"}\n",
         "velmorax: c: line 1: expected a reactance and a frequency, found 3 values\n"},
    });
}

// The length is that of the first character alone: 2 for a micro sign followed by a 7. Anything
// ill-formed gives 0. The rows sit on both sides of the limits: F4 8F BF BF is U+10FFFF and
// accepted, F4 90 80 80 would be U+110000 and is not, and ED A0 80 would be U+D800, a surrogate.
TEST(CalculationForm, OnlyWellFormedUtf8CharactersAreTakenWhole) {
    const struct {
        std::string_view text;
        std::size_t length;
    } cases[] = {
        {"a", 1},
        {"\xC2\xB5" "7", 2},           // micro sign
        {"\xE2\x84\xA6", 3},           // ohm sign
        {"\xF0\x9F\x98\x80", 4},       // past the basic plane
        {"\xF4\x8F\xBF\xBF", 4},       // the last code point
        {"\xC2", 0},                   // cut short
        {"\xE2\x84", 0},
        {"\xC2x", 0},                  // no continuation
        {"\xB5", 0},                   // a continuation alone
        {"\xC0\xAF", 0},               // overlong
        {"\xE0\x80\xAF", 0},
        {"\xF0\x80\x80\xAF", 0},
        {"\xED\xA0\x80", 0},           // a surrogate
        {"\xF4\x90\x80\x80", 0},       // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::utf8_length(c.text), c.length) << testing::PrintToString(std::string(c.text));
    }
}

TEST(CalculationForm, ValuesSplitAtABlankGetAHint) {
    // This general hint comes with a wrong number of values when one of them looks like a unit cut
    // off from its number. A line of exactly two values, such as "100 pF", gets the more precise
    // hint with the joined text instead, and a line of plain numbers gets none.
    const std::string hint = "; write each value without a blank: '100pF' '1MHz'\n";
    expect_lines({"xc"}, {
        {"100 pF\n", "\n",
         "velmorax: xc: line 1: 'pF' is not a frequency (Hz); write it without the blank, '100pF', and a frequency "
         "after it\n"},
        {"100 pF 1 MHz\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 4 values" + hint},
        {"100 pF 1MHz\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 3 values" + hint},
        {"100pF 1 MHz\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 3 values" + hint},
        // Numbers after the blank are values of their own.
        {"100p 1k 9\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 3 values\n"},
        {"1 2 3 4 5\n", "\n", "velmorax: xc: line 1: expected a capacitance and a frequency, found 5 values\n"},
    });
}

TEST(CalculationForm, ALineLongerThanTheLimitIsRefusedWholeAndTheNextOneRead) {
    const std::string fits = "100p" + std::string(4096 - 8, ' ') + "1MHz";
    ASSERT_EQ(fits.size(), 4096u);
    // The limit counts a line's text alone, whatever its line end.
    const std::string input = fits + "\n" + std::string(5000, 'x') + "\n" + fits + " \n" + fits + "\r\n" + fits +
                              "\r" + fits + "\r\n" + "1u 1000";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::size_t{4096}, std::string::npos}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FakeStreams streams;
        streams.input = input;
        streams.chunk = chunk;
        EXPECT_EQ(run(streams, {"xc"}, false), 1);
        EXPECT_EQ(streams.output, "1.59 KO\n\n\n1.59 KO\n1.59 KO\n1.59 KO\n159 O\n");
        EXPECT_EQ(streams.errors,
                  "velmorax: xc: line 2: longer than 4096 characters\n"
                  "velmorax: xc: line 3: longer than 4096 characters\n");
    }
}

TEST(CalculationForm, WithJsonATooLongLineShowsItsTextUpToTheLimit) {
    // 4098 characters before the line end: the first 4096, the x and its blanks, are shown, and
    // "yz" is cut off.
    const std::string input = "x" + std::string(4095, ' ') + "yz\n";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::string::npos}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FakeStreams streams;
        streams.input = input;
        streams.chunk = chunk;
        EXPECT_EQ(run(streams, {"--json", "xc"}), 1);
        EXPECT_EQ(streams.output, "{\"line\":1,\"input\":\"x" + std::string(4095, ' ') +
                                      "\",\"error\":\"longer than 4096 characters\"}\n");
    }
}

TEST(CalculationForm, AnswersAreWrittenBeforeEachReadAndInBlocks) {
    // A reader that waits for each answer before it sends the next line.
    FakeStreams slow;
    slow.input = "100p 1MHz\n1u 1000\n";
    // The length of "100p 1MHz\n", so the first read delivers one complete line and nothing of the
    // next.
    slow.chunk = 10;
    EXPECT_EQ(run(slow, {"xc"}, false), 0);
    // Two reads with data and one that finds the end. ASSERT stops the test here, since the next
    // check indexes the vector.
    ASSERT_GE(slow.output_at_each_read.size(), 3u);
    EXPECT_EQ(slow.output_at_each_read[1], std::string("1.59 KO\n").size());

    // The same for a refused line, a blank one and a comment, one a read.
    for (const std::string_view line : {"bad 1\n", "\n", "# note\n", "1 2 3\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(line)));
        FakeStreams each;
        each.input = std::string(line) + "1u 1000\n";
        each.chunk = line.size();
        // The status is ignored because it differs between these lines: 1 for the refused ones, 0
        // for the blank one and the comment. The last line ends in a bare CR, so its output must
        // not wait for a possible LF in the next read.
        run(each, {"xc"}, false);
        ASSERT_GE(each.output_at_each_read.size(), 2u);
        EXPECT_EQ(each.output_at_each_read[1], 1u);
    }

    // A large input in few writes.
    FakeStreams fast;
    for (int i = 0; i < 100000; ++i) {
        fast.input += "4n7 1k\n";
    }
    EXPECT_EQ(run(fast, {"xc"}, false), 0);
    EXPECT_EQ(fast.output.size(), 100000 * std::string("33.82979 KO\n").size());
    // The output is 100000 lines of 12 bytes, 1200000 in all, so six writes mean blocks of 200000
    // bytes on average. Writing line by line, or in small blocks, would fail here.
    EXPECT_LE(fast.output_writes, 6);
}

// One failure to play. An error of 0 means that side works; `from_input` chooses between pairs
// read from standard input and one pair given as arguments.
struct Failure {
    int write_error;
    int read_error;
    bool from_input;
    int status;
    std::string_view errors;
};

TEST(CalculationForm, FailedOutputOrInputEndsAsInBatch) {
    // 141 is 128 plus 13, the number of SIGPIPE, which is how a shell reports a process ended by
    // that signal. The other failures give 255 and one line that names the stream and the system's
    // reason.
    const Failure cases[] = {
        {ENOSPC, 0, false, 255, "velmorax: cannot write standard output: No space left on device\n"},
        {ENOSPC, 0, true, 255, "velmorax: cannot write standard output: No space left on device\n"},
        {EBADF, 0, true, 255, "velmorax: cannot write standard output: Bad file descriptor\n"},
        // A reader gone: what a shell shows for SIGPIPE, quietly.
        {EPIPE, 0, false, 141, ""},
        {EPIPE, 0, true, 141, ""},
        {0, EISDIR, true, 255, "velmorax: cannot read standard input: Is a directory\n"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.write_error)) + " / " + std::strerror(c.read_error));
        FakeStreams streams;
        streams.input = "100p 1MHz\n1u 1000\n";
        streams.write_error = c.write_error;
        streams.read_error = c.read_error;
        const int status = c.from_input ? run(streams, {"xc"}) : run(streams, {"xc", "100p", "1MHz"});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(streams.errors, c.errors);
        if (c.write_error != 0) {
            // The run ends at the failed write: nothing is tried after it.
            EXPECT_EQ(streams.output_writes, 1);
        } else {
            // The answers read before the failure are written.
            EXPECT_EQ(streams.output, "1.59 K" + std::string(ohm_utf8) + "\n159 " + std::string(ohm_utf8) + "\n");
        }
    }
}

}  // namespace
