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

#include "app/calculation_form.h"
#include "app/command_line.h"
#include "app/streams.h"

namespace {

// The tests drive the calculation form without a process or real descriptors: run() parses the
// arguments with the real command line code and hands the resulting form to run_form, together
// with a FakeStreams that supplies input and records what is written. Expected texts are compared
// exactly. The statuses are 0 when nothing was refused, 1 when a value or line was, and 255 or 141
// when a stream failed. Inputs are replayed with different read sizes to show that the boundaries
// between reads do not affect the answers.
constexpr std::string_view ohm_utf8 = "\xCE\xA9";

// Standard input handed over `chunk` bytes a read; output and errors kept
// apart and, in `log`, in the order they were written.
class FakeStreams final : public app::Streams {
public:
    std::string input;
    // The default is the largest size_t, so it does not limit a read; the caller's buffer and the
    // remaining input do.
    std::size_t chunk = std::string::npos;
    int read_error = 0;   // once the input is used up
    int write_error = 0;  // for every write of output
    std::string output;
    std::string errors;
    std::string log;
    // The output length on entry to each read, which shows whether earlier answers were written
    // before more input was asked for.
    std::vector<std::size_t> output_at_each_read;
    int output_writes = 0;

    // Returns 0 or an errno value. A count of 0 with a return of 0 is the end of the input; a set
    // read_error takes its place, after all the input has been handed over.
    int read_input(char* buffer, std::size_t size, std::size_t& count) override {
        output_at_each_read.push_back(output.size());
        if (read_at_ == input.size() && read_error != 0) {
            count = 0;
            return read_error;
        }
        count = std::min({size, chunk, input.size() - read_at_});
        std::memcpy(buffer, input.data() + read_at_, count);
        read_at_ += count;
        return 0;
    }
    int write_output(std::string_view text) override {
        // Counted before the error check, so failed attempts are included; a failed write adds
        // nothing to the output or the log.
        ++output_writes;
        if (write_error != 0) {
            return write_error;
        }
        output += text;
        log += text;
        return 0;
    }
    void write_errors(std::string_view text) override {
        errors += text;
        log += text;
    }

private:
    std::size_t read_at_ = 0;
};

struct Outcome {
    int status;
    std::string output;
    std::string errors;
};

// The arguments as the command line reads them, then the form.
int run(FakeStreams& streams, std::vector<std::string_view> arguments, bool utf8 = true) {
    const app::CommandLineAnswer answer = app::answer_command_line(arguments);
    // ASSERT_TRUE needs a function returning void, so the check records the failure and the next
    // lines return -1, a status no test expects.
    EXPECT_TRUE(answer.form.has_value()) << answer.errors;
    if (!answer.form) {
        return -1;
    }
    return app::run_form(streams, *answer.form, utf8);
}

Outcome run_arguments(std::vector<std::string_view> arguments, bool utf8 = true) {
    FakeStreams streams;
    const int status = run(streams, std::move(arguments), utf8);
    return {status, streams.output, streams.errors};
}

struct Shown {
    std::vector<std::string_view> arguments;
    bool utf8;
    std::string output;
};

void PrintTo(const Shown& c, std::ostream* out) { *out << testing::PrintToString(c.arguments); }

TEST(CalculationForm, PrintsWhatTheScreenShowsAfterItsResultLabel) {
    const std::string ohm(ohm_utf8);
    // The expected results use .159 for 1/(2 pi) and 6.2832 for 2 pi. For xc with 100p and 1MHz,
    // .159 / (1e-10 * 1e6) is 1590, shown as 1.59 K; for xl with 1 and 60, 6.2832 * 60 * 1 is
    // 376.992. The --value style shows the single-precision result itself, hence 1589.9999. In
    // JSON the inputs appear in base units, the calculation has its long name even when a short
    // one was typed, and "shown" holds the text of the plain style.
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
        {{"--json", "xc", "100p", "1MHz"},
         true,
         "{\"calculation\":\"capacitive-reactance\",\"capacitance\":1e-10,\"frequency\":1e+06,"
         "\"result\":1589.9999,\"unit\":\"ohm\",\"shown\":\"1.59 K" +
             ohm + "\"}\n"},
        {{"--json", "xc", "100p", "1MHz"},
         false,
         "{\"calculation\":\"capacitive-reactance\",\"capacitance\":1e-10,\"frequency\":1e+06,"
         "\"result\":1589.9999,\"unit\":\"ohm\",\"shown\":\"1.59 KO\"}\n"},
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
        // Printing the case goes through PrintTo above, so a failure is labelled with the
        // arguments.
        SCOPED_TRACE(testing::PrintToString(c));
        const Outcome outcome = run_arguments(c.arguments, c.utf8);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.errors, "");
    }
}

struct Refusal {
    std::vector<std::string_view> arguments;
    std::string errors;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << testing::PrintToString(c.arguments); }

TEST(CalculationForm, ARefusalIsOneLineOnStandardErrorWithStatusOneAndNothingOnStandardOutput) {
    // One character over the limit of 255; the refusal gives the limit and does not repeat the
    // value.
    const std::string long_value(256, '1');
    // The message names the calculation as it was typed, short or long. Range errors come from an
    // input or from the result: 4e38 exceeds the largest single, about 3.4e38, while 1e-30 twice
    // is accepted as input and then .159 / 1e-60 overflows. With 1e30 twice the result, 1.59e-61,
    // is too small. Control codes and 0x7F are shown as a question mark, but the UTF-8 bytes of an
    // ohm sign pass through unchanged.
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
// computed. Blank lines count but are passed over; CR LF ends a line too,
// and the last line needs no line end.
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

const std::string mixed_output = "1.59 K" + std::string(ohm_utf8) + "\n159 " + std::string(ohm_utf8) + "\n" +
                                 "159 K" + std::string(ohm_utf8) + "\n" + "1.445455 K" + std::string(ohm_utf8) +
                                 "\n";

constexpr std::string_view mixed_errors =
    "velmorax: xc: line 4: '10mH' is not a capacitance (F)\n"
    "velmorax: xc: line 6: expected a capacitance and a frequency, found 3 values\n"
    "velmorax: xc: line 7: expected a capacitance and a frequency, found 1 value\n"
    "velmorax: xc: line 8: '4e38': Overflow\n"
    "velmorax: xc: line 10: '0' must be a positive value\n";

TEST(CalculationForm, PairsFromStandardInputWithBadLinesMixedIn) {
    FakeStreams streams;
    streams.input = mixed_input;
    // One refused line is enough for status 1, although the good lines are still answered.
    EXPECT_EQ(run(streams, {"xc"}), 1);
    EXPECT_EQ(streams.output, mixed_output);
    EXPECT_EQ(streams.errors, mixed_errors);
    // Each refusal follows the answers to the lines before it.
    const std::string ohm(ohm_utf8);
    // The two streams recorded separately cannot show their relative order, so the shared log is
    // checked: pending answers must be written out before a refusal is.
    EXPECT_EQ(streams.log, "1.59 K" + ohm + "\n" + "velmorax: xc: line 4: '10mH' is not a capacitance (F)\n" +
                               "159 " + ohm + "\n" +
                               "velmorax: xc: line 6: expected a capacitance and a frequency, found 3 values\n"
                               "velmorax: xc: line 7: expected a capacitance and a frequency, found 1 value\n"
                               "velmorax: xc: line 8: '4e38': Overflow\n" +
                               "159 K" + ohm + "\n" + "velmorax: xc: line 10: '0' must be a positive value\n" +
                               "1.445455 K" + ohm + "\n");
}

TEST(CalculationForm, TheSameAnswersWhereverTheReadsSplitTheLines) {
    // With a chunk of n bytes the first read ends after byte n, so over the whole loop every
    // position in the input is a read boundary at least once.
    for (std::size_t chunk = 1; chunk <= mixed_input.size(); ++chunk) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        // New streams for each size, because the read position and the recorded texts carry over
        // within one object.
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
        // The input containing 159 is a reactance and a frequency, so it runs as c; the others run
        // as xc.
        EXPECT_EQ(run(streams, {input.find("159") != std::string_view::npos ? "c" : "xc"}), 0);
        EXPECT_EQ(streams.errors, "");
    }
}

// A carriage return is part of the line end only directly before the line
// feed or at the end of the input; anywhere else it belongs to a value.
TEST(CalculationForm, ACarriageReturnEndsALineOnlyBeforeItsLineFeed) {
    const std::string answer = "159 " + std::string(ohm_utf8) + "\n";
    // In "1u\r1000" the carriage return does not separate values, so one value is found. In
    // "1000\r\r\n" the last carriage return goes with the line feed and the other stays in the
    // value, shown as a question mark. In "1000\r 5" the space separates, giving three values.
    const struct {
        std::string_view input;
        std::string output;
        std::string_view errors;
    } cases[] = {
        {"1u 1000\r", answer, ""},
        {"1u 1000 \r\n", answer, ""},
        {"\r\n\r", "", ""},
        {"1u\r1000\n", "", "velmorax: xc: line 1: expected a capacitance and a frequency, found 1 value\n"},
        {"1u 1000\r\r\n", "", "velmorax: xc: line 1: '1000?' is not a frequency (Hz)\n"},
        {"1u 1000\r 5\n", "", "velmorax: xc: line 1: expected a capacitance and a frequency, found 3 values\n"},
    };
    for (const auto& c : cases) {
        // A chunk of 1 puts the carriage return and its line feed in different reads, so the form
        // must decide about a carriage return before it has seen what follows.
        for (std::size_t chunk = 1; chunk <= c.input.size(); ++chunk) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.input)) + ", chunk " + std::to_string(chunk));
            FakeStreams streams;
            streams.input = c.input;
            streams.chunk = chunk;
            EXPECT_EQ(run(streams, {"xc"}), c.errors.empty() ? 0 : 1);
            EXPECT_EQ(streams.output, c.output);
            EXPECT_EQ(streams.errors, c.errors);
        }
    }
}

TEST(CalculationForm, ALineLongerThanTheLimitIsRefusedWholeAndTheNextOneRead) {
    // The values take 4 characters each, so 4088 spaces between them make a line of exactly 4096,
    // the longest accepted.
    const std::string fits = "100p" + std::string(4096 - 8, ' ') + "1MHz";
    ASSERT_EQ(fits.size(), 4096u);
    const std::string input = fits + "\n" + std::string(5000, 'x') + "\n" + fits + " \n1u 1000";
    // The sizes put line ends and the limit at different places within a read, down to a byte at a
    // time.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::size_t{4096}, std::string::npos}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        FakeStreams streams;
        streams.input = input;
        streams.chunk = chunk;
        EXPECT_EQ(run(streams, {"xc"}, false), 1);
        EXPECT_EQ(streams.output, "1.59 KO\n159 O\n");
        EXPECT_EQ(streams.errors,
                  "velmorax: xc: line 2: longer than 4096 characters\n"
                  "velmorax: xc: line 3: longer than 4096 characters\n");
    }
}

TEST(CalculationForm, AnswersAreWrittenBeforeEachReadAndInBlocks) {
    // A reader that waits for each answer before it sends the next line.
    FakeStreams slow;
    slow.input = "100p 1MHz\n1u 1000\n";
    // Exactly the length of "100p 1MHz\n", so the first read delivers the first line and nothing
    // of the second.
    slow.chunk = 10;
    EXPECT_EQ(run(slow, {"xc"}, false), 0);
    // Two reads deliver the lines and at least one more finds the end of the input.
    ASSERT_GE(slow.output_at_each_read.size(), 3u);
    // On entry to the second read the answer to the first line must already be written, or a
    // sender waiting for it would deadlock with the form.
    EXPECT_EQ(slow.output_at_each_read[1], std::string("1.59 KO\n").size());

    // A large input in few writes.
    FakeStreams fast;
    for (int i = 0; i < 100000; ++i) {
        fast.input += "4n7 1k\n";
    }
    EXPECT_EQ(run(fast, {"xc"}, false), 0);
    // Each answer is 12 bytes, 1200000 in total, so at most 6 writes means an average of at least
    // 200000 bytes a write.
    EXPECT_EQ(fast.output.size(), 100000 * std::string("33.82979 KO\n").size());
    EXPECT_LE(fast.output_writes, 6);
}

// One failing stream: the error values are errno codes, with 0 for no failure, and from_input
// chooses between pairs read from standard input and a pair given as arguments.
struct Failure {
    int write_error;
    int read_error;
    bool from_input;
    int status;
    std::string_view errors;
};

TEST(CalculationForm, FailedOutputOrInputEndsAsInBatch) {
    // 141 is 128 plus 13, the number of SIGPIPE, as a shell reports a process ended by that
    // signal.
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
