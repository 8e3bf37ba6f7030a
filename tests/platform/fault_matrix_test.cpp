// The real binary under faults: full and closed output, file-size limits,
// a reader that quits, input that cannot be read, signals, a stopped or
// stalled terminal or one whose reader stops reading, a hang-up, job
// control from a real shell (a subshell that ends under the program
// included), terminals that answer late or not at all, odd terminfo
// entries, keys that look like terminal strings, and tight limits. Each
// row names the fault, how the program must end and what it must write; at
// a terminal, every row also checks the terminal given back.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/job_shell.h"
#include "support/pty_runner.h"
#include "support/terminal_given_back.h"
#include "support/trimmed.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing_support::ExitResult;
using testing_support::exited_with;
using testing_support::GivenBack;
using testing_support::JobShell;
using testing_support::killed_by;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
namespace keys = testing_support::keys;
using Limits = std::vector<std::pair<int, rlim_t>>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string batch_data(std::string_view name) {
    return read_file(std::string(VELMORAX_TEST_DATA) + "/batch/" + std::string(name));
}

// ---- Batch ----------------------------------------------------------------

enum class Input : std::uint8_t { transcript, directory, closed, endless_empty_lines, pairs, endless_pairs };
enum class Output : std::uint8_t { file, full_device, closed, reader_quitting_after_100_bytes };

struct BatchRow {
    std::string_view name;
    Input input;
    Output output;
    Limits limits;
    std::vector<int> ignored_signals;
    ExitResult expected;
    std::string_view standard_error;  // exactly
    // In what reached standard output; nothing to look for where nothing
    // can be read back (a full device, a closed output).
    std::optional<std::string_view> output_contains;
    std::size_t output_prefix_of_transcript = 0;  // so many bytes, the transcript's first
    std::vector<std::string> arguments = {};      // the form for scripts: its calculation
    std::string_view pair = "100p 1MHz\n";        // each line of its pairs
};

void PrintTo(const BatchRow& row, std::ostream* out) { *out << row.name; }

struct BatchOutcome {
    std::optional<ExitResult> result;  // empty: still running after the limit, killed
    std::string output;
    std::string errors;
};

ExitResult result_of(int status) {
    return WIFEXITED(status) ? exited_with(WEXITSTATUS(status)) : killed_by(WTERMSIG(status));
}

std::optional<ExitResult> wait_bounded(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(1ms);
    }
    return result_of(status);
}

// Writes the line again and again until the reading end goes away;
// `unrelated` is closed in the writer, so that it does not hold the other
// pipe open.
pid_t start_endless_writer(int write_end, int unrelated, std::string_view line) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (unrelated >= 0) {
            close(unrelated);
        }
        signal(SIGPIPE, SIG_DFL);
        std::string lines;
        while (lines.size() < 4096) {
            lines += line;
        }
        while (write(write_end, lines.data(), lines.size()) > 0) {
        }
        _exit(0);
    }
    return pid;
}

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/velmorax-faults-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Scratch() {
        for (const char* name : {"in", "out", "err"}) {
            unlink(file(name).c_str());
        }
        rmdir(path_.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

int open_input(Input input, std::string_view pair, const Scratch& scratch, int& feeder_end) {
    switch (input) {
        case Input::transcript: {
            std::ofstream(scratch.file("in"), std::ios::binary) << batch_data("worked_examples.in");
            return open(scratch.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        }
        case Input::directory:
            return open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        case Input::closed:
            return -1;
        case Input::pairs: {
            std::ofstream pairs(scratch.file("in"), std::ios::binary);
            for (int i = 0; i < 200; ++i) {
                pairs << pair;
            }
            pairs.close();
            return open(scratch.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        }
        case Input::endless_pairs:
        case Input::endless_empty_lines: {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) {
                return -1;
            }
            feeder_end = ends[1];
            return ends[0];
        }
    }
    return -1;
}

int open_output(Output output, const Scratch& scratch, int& reader_end) {
    switch (output) {
        case Output::file:
            return open(scratch.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        case Output::full_device:
            return open("/dev/full", O_WRONLY | O_CLOEXEC);
        case Output::closed:
            return -1;
        case Output::reader_quitting_after_100_bytes: {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) {
                return -1;
            }
            reader_end = ends[0];
            return ends[1];
        }
    }
    return -1;
}

// Reads 100 bytes (or to the end) and closes the pipe, as `head -c 100`.
std::string read_then_quit(int& reader_end) {
    std::string bytes;
    char buffer[100];
    while (bytes.size() < sizeof buffer) {
        const ssize_t n = read(reader_end, buffer, sizeof buffer - bytes.size());
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(reader_end);
    reader_end = -1;
    return bytes;
}

// One run of the program with standard input and output as the row asks.
BatchOutcome run_batch(Input input, Output output, const Limits& limits, const std::vector<int>& ignored,
                       const std::vector<std::string>& arguments = {}, std::string_view pair = "100p 1MHz\n") {
    Scratch scratch;
    int feeder_end = -1;
    int reader_end = -1;
    const int in = open_input(input, pair, scratch, feeder_end);
    const int out = open_output(output, scratch, reader_end);
    const int err = open(scratch.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char*> argv{const_cast<char*>(VELMORAX_BINARY)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (auto [from, to] : {std::pair{in, 0}, std::pair{out, 1}, std::pair{err, 2}}) {
            if (from < 0) {
                close(to);
            } else {
                dup2(from, to);
            }
        }
        for (int number = 1; number < NSIG; ++number) {
            signal(number, SIG_DFL);
        }
        for (int number : ignored) {
            signal(number, SIG_IGN);
        }
        for (const auto& [resource, value] : limits) {
            rlimit limit{value, value};
            setrlimit(static_cast<__rlimit_resource>(resource), &limit);
        }
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    for (int fd : {in, out, err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    pid_t feeder = -1;
    if (feeder_end >= 0) {
        feeder = start_endless_writer(feeder_end, reader_end, input == Input::endless_pairs ? pair : "\n");
        close(feeder_end);
    }
    BatchOutcome outcome;
    if (reader_end >= 0) {
        outcome.output = read_then_quit(reader_end);
    }
    outcome.result = wait_bounded(pid, 5s);
    if (feeder > 0) {
        kill(feeder, SIGKILL);
        waitpid(feeder, nullptr, 0);
    }
    if (output == Output::file) {
        outcome.output = read_file(scratch.file("out"));
    }
    outcome.errors = read_file(scratch.file("err"));
    return outcome;
}

constexpr std::string_view report_of_device_error = "\r\nDevice I/O error in module VELMORAX at address ";
const Limits small_file{{RLIMIT_FSIZE, 1024}, {RLIMIT_CORE, 0}};

class BatchFaults : public ::testing::TestWithParam<BatchRow> {};

TEST_P(BatchFaults, EndAsTheRowSaysAndWriteWhatItSays) {
    const BatchRow& row = GetParam();
    const BatchOutcome outcome =
        run_batch(row.input, row.output, row.limits, row.ignored_signals, row.arguments, row.pair);
    ASSERT_TRUE(outcome.result.has_value()) << "still running after 5 s";
    EXPECT_EQ(*outcome.result, row.expected);
    EXPECT_EQ(outcome.errors, row.standard_error);
    if (row.output_contains) {
        ASSERT_FALSE(row.output_contains->empty()) << "a text that every output contains";
        EXPECT_NE(outcome.output.find(*row.output_contains), std::string::npos) << outcome.output;
    }
    if (row.output_prefix_of_transcript > 0) {
        EXPECT_EQ(outcome.output, batch_data("worked_examples.out").substr(0, row.output_prefix_of_transcript));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BatchFaults,
    ::testing::Values(
        BatchRow{"FullDevice", Input::transcript, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", std::nullopt, 0},
        BatchRow{"ClosedOutput", Input::transcript, Output::closed, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: Bad file descriptor\n", std::nullopt, 0},
        BatchRow{"FileSizeLimitWithSigxfszIgnored", Input::transcript, Output::file, small_file, {SIGXFSZ},
                 exited_with(255), "velmorax: cannot write standard output: File too large\n", std::nullopt, 1024},
        BatchRow{"FileSizeLimit", Input::transcript, Output::file, small_file, {}, killed_by(SIGXFSZ), "",
                 std::nullopt, 1024},
        BatchRow{"ReaderQuitsWhileInputIsEndless", Input::endless_empty_lines,
                 Output::reader_quitting_after_100_bytes, {}, {}, killed_by(SIGPIPE), "", "ZOLB", 0},
        BatchRow{"ReaderQuitsWithSigpipeIgnored", Input::endless_empty_lines,
                 Output::reader_quitting_after_100_bytes, {}, {SIGPIPE}, exited_with(141), "", "ZOLB", 0},
        BatchRow{"InputADirectory", Input::directory, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Is a directory\n", report_of_device_error, 0},
        BatchRow{"InputClosed", Input::closed, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Bad file descriptor\n", report_of_device_error, 0},
        // The form for scripts, reading pairs: the same answers as batch.
        BatchRow{"FormFullDevice", Input::pairs, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", std::nullopt, 0, {"xc"}},
        BatchRow{"FormClosedOutput", Input::pairs, Output::closed, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: Bad file descriptor\n", std::nullopt, 0, {"xc"}},
        BatchRow{"FormFileSizeLimitWithSigxfszIgnored", Input::pairs, Output::file, small_file, {SIGXFSZ},
                 exited_with(255), "velmorax: cannot write standard output: File too large\n", "1.59 K", 0, {"xc"}},
        BatchRow{"FormFileSizeLimit", Input::pairs, Output::file, small_file, {}, killed_by(SIGXFSZ), "", "1.59 K", 0,
                 {"xc"}},
        BatchRow{"FormReaderQuitsWhileInputIsEndless", Input::endless_pairs, Output::reader_quitting_after_100_bytes,
                 {}, {}, killed_by(SIGPIPE), "", "1.59 K", 0, {"xc"}},
        BatchRow{"FormReaderQuitsWithSigpipeIgnored", Input::endless_pairs, Output::reader_quitting_after_100_bytes,
                 {}, {SIGPIPE}, exited_with(141), "", "1589.9999\n", 0, {"--value", "xc"}},
        BatchRow{"FormInputADirectory", Input::directory, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Is a directory\n", std::nullopt, 0, {"xc"}},
        BatchRow{"FormInputClosed", Input::closed, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Bad file descriptor\n", std::nullopt, 0, {"xc"}},
        BatchRow{"FormValuesToAFullDevice", Input::closed, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", std::nullopt, 0,
                 {"xc", "100p", "1MHz"}},
        // The same for the engineering notation, 2 pi itself and the frequencies.
        BatchRow{"FormSiFullDevice", Input::pairs, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", std::nullopt, 0,
                 {"--si", "xc"}},
        BatchRow{"FormSiFileSizeLimit", Input::pairs, Output::file, small_file, {}, killed_by(SIGXFSZ), "", "1.59 k",
                 0, {"--si", "--digits", "3", "xc"}},
        BatchRow{"FormExactReaderQuitsWhileInputIsEndless", Input::endless_pairs,
                 Output::reader_quitting_after_100_bytes, {}, {}, killed_by(SIGPIPE), "", "1.59155 k", 0,
                 {"--exact", "xc"}},
        BatchRow{"FormExactJsonReaderQuitsWithSigpipeIgnored", Input::endless_pairs,
                 Output::reader_quitting_after_100_bytes, {}, {SIGPIPE}, exited_with(141), "", "\"result\":1591.549",
                 0, {"--json", "--exact", "xc"}},
        BatchRow{"FormCapacitiveFrequencyClosedOutput", Input::pairs, Output::closed, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: Bad file descriptor\n", std::nullopt, 0, {"fc"},
                 "100n 1k\n"},
        BatchRow{"FormInductiveFrequencyFileSizeLimitWithSigxfszIgnored", Input::pairs, Output::file, small_file,
                 {SIGXFSZ}, exited_with(255), "velmorax: cannot write standard output: File too large\n",
                 "15.9155 kHz\n", 0, {"fl"}, "10m 1k\n"},
        BatchRow{"FormResonantFrequencyReaderQuitsWithSigpipeIgnored", Input::endless_pairs,
                 Output::reader_quitting_after_100_bytes, {}, {SIGPIPE}, exited_with(141), "", "1590.7727\n", 0,
                 {"--value", "fr"}, "10m 1u\n"},
        BatchRow{"FormResonantFrequencyInputADirectory", Input::directory, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Is a directory\n", std::nullopt, 0, {"--exact", "fr"}}),
    [](const ::testing::TestParamInfo<BatchRow>& info) { return std::string(info.param.name); });

// ---- The form in a conversation ---------------------------------------------

// A program that writes one line to the form and waits for its answer
// before it writes the next, as a coprocess does: every line must be
// answered at once, a refused, blank or comment line too, or both wait for
// good.
struct Exchange {
    std::string_view sent;
    std::string_view answer;  // exactly, before anything more is sent
};

struct ConversationRow {
    std::string_view name;
    std::vector<std::string> arguments;
    std::vector<Exchange> exchanges;
    ExitResult expected;          // once standard input is closed
    std::string_view standard_error;
};

void PrintTo(const ConversationRow& row, std::ostream* out) { *out << row.name; }

// Reads until `size` bytes have come or `limit` has passed.
std::string read_for(int fd, std::size_t size, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    while (bytes.size() < size && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

class FormConversation : public ::testing::TestWithParam<ConversationRow> {};

TEST_P(FormConversation, EveryLineIsAnsweredBeforeTheNextIsSent) {
    const ConversationRow& row = GetParam();
    Scratch scratch;
    int to_program[2];
    int from_program[2];
    ASSERT_EQ(pipe2(to_program, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_program, O_CLOEXEC), 0);
    const int err = open(scratch.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char*> argv{const_cast<char*>(VELMORAX_BINARY)};
    for (const std::string& argument : row.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_program[0], 0);
        dup2(from_program[1], 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    close(to_program[0]);
    close(from_program[1]);
    close(err);
    signal(SIGPIPE, SIG_IGN);
    for (const Exchange& exchange : row.exchanges) {
        SCOPED_TRACE(testing::PrintToString(std::string(exchange.sent)));
        ASSERT_EQ(write(to_program[1], exchange.sent.data(), exchange.sent.size()),
                  static_cast<ssize_t>(exchange.sent.size()));
        EXPECT_EQ(read_for(from_program[0], exchange.answer.size(), 5s), exchange.answer);
    }
    close(to_program[1]);
    const std::optional<ExitResult> result = wait_bounded(pid, 5s);
    EXPECT_EQ(read_for(from_program[0], 1, 100ms), "") << "more than the answers";
    close(from_program[0]);
    ASSERT_TRUE(result.has_value()) << "still running after 5 s";
    EXPECT_EQ(*result, row.expected);
    EXPECT_EQ(read_file(scratch.file("err")), row.standard_error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormConversation,
    ::testing::Values(
        ConversationRow{"RefusedBlankAndCommentLines",
                        {"--value", "xc"},
                        {{"100p 1MHz\n", "1589.9999\n"},
                         {"bad 1\n", "\n"},
                         {"\n", "\n"},
                         {"# a note\n", "\n"},
                         {"1u 1000 5\n", "\n"},
                         {"1u 1000\n", "159\n"}},
                        exited_with(1),
                        "velmorax: xc: line 2: 'bad' is not a capacitance (F)\n"
                        "velmorax: xc: line 5: expected a capacitance and a frequency, found 3 values\n"},
        ConversationRow{"LinesEndedByCarriageReturns",
                        {"--value", "c"},
                        {{"159 1000\r", "1e-06\n"}, {"\n1 0.159\r", "1\n"}, {"\r", "\n"}, {"0 1\r\n", "\n"}},
                        exited_with(1),
                        "velmorax: c: line 4: '0' must be a positive value\n"},
        ConversationRow{"RefusedLinesAsJson",
                        {"--json", "l"},
                        {{"\xEF\xBB\xBF" "1H 1\n", "{\"line\":1,\"input\":\"1H 1\",\"error\":\"'1H' is not a reactance (ohms)\"}\n"},
                         {"6.2832 1MHz\n",
                          "{\"calculation\":\"inductance\",\"reactance\":6.2832,\"frequency\":1e+06,\"result\":1e-06,"
                          "\"unit\":\"H\",\"shown\":\"1 uh\"}\n"}},
                        exited_with(1),
                        "velmorax: l: line 1: '1H' is not a reactance (ohms)\n"},
        ConversationRow{"AllAnswered", {"xc"}, {{"4n7 1k # filter\n", "33.82979 K\xCE\xA9\n"}}, exited_with(0), ""},
        // The frequencies, 2 pi itself and the engineering notation keep step
        // the same way.
        ConversationRow{"ResonanceRefusedLinesAsJson",
                        {"--json", "fr"},
                        {{"10m 1u\n",
                          "{\"calculation\":\"resonant-frequency\",\"inductance\":0.01,\"capacitance\":1e-06,"
                          "\"result\":1590.7727,\"unit\":\"Hz\",\"shown\":\"1.59077 kHz\"}\n"},
                         {"1uF 1m\n", "{\"line\":2,\"input\":\"1uF 1m\",\"error\":\"'1uF' is not an inductance (H)\"}\n"},
                         {"# tuned\n", "\n"},
                         {"1 2 3\n",
                          "{\"line\":4,\"input\":\"1 2 3\",\"error\":\"expected an inductance and a capacitance, "
                          "found 3 values\"}\n"}},
                        exited_with(1),
                        "velmorax: fr: line 2: '1uF' is not an inductance (H)\n"
                        "velmorax: fr: line 4: expected an inductance and a capacitance, found 3 values\n"},
        ConversationRow{"ExactCapacitiveFrequency",
                        {"--exact", "fc"},
                        {{"100p 1591.5494309189535\r\n", "1 MHz\n"}, {"bad\n", "\n"}, {"1n 1k\n", "159.155 kHz\n"}},
                        exited_with(1),
                        "velmorax: fc: line 2: expected a capacitance and a reactance, found 1 value\n"},
        ConversationRow{"SiInductiveFrequency",
                        {"--si", "--digits", "3", "fl"},
                        {{"10m 1k\n", "15.9 kHz\n"}, {"1meg 1k\n", "\n"}},
                        exited_with(1),
                        "velmorax: fl: line 2: '1meg' is not an inductance (H); mega is 'M': '1M'\n"},
        ConversationRow{"ExactJsonCapacitance",
                        {"--json", "--exact", "c"},
                        {{"4.7 1\n",
                          "{\"calculation\":\"capacitance\",\"reactance\":4.7,\"frequency\":1,"
                          "\"result\":0.033862753849339434,\"unit\":\"F\",\"shown\":\"33.8628 mF\"}\n"}},
                        exited_with(0), ""}),
    [](const ::testing::TestParamInfo<ConversationRow>& info) { return std::string(info.param.name); });

// Too small an address space for the static binary: exec itself fails (the
// runner's child then ends with 127) or the kernel kills the new image by
// SIGSEGV before its first instruction, as with a one-line static C program.
bool could_not_start(const ExitResult& result, const std::string& output) {
    return output.empty() && (result == killed_by(SIGSEGV) || result == exited_with(127));
}

// Storage running out at any size of address space: the run ends whole, or
// with the "Out of memory" report or the start-up message, and status 255;
// never an abort. Below some size the kernel cannot start the static binary
// at all (it dies by SIGSEGV before its first instruction, as a one-line
// static C program does), nor the dynamic loader map a dynamic one's
// libraries (status 127); above that, nothing else may kill it. A static
// binary runs whole from 4 MiB on, a dynamic one from about 8 MiB. Just
// above what a dynamic one needs to start lies a band some 80 KiB wide
// where libstdc++ could not set aside its emergency pool for exceptions, so
// that throwing std::bad_alloc itself needs storage: the steps are finer
// until the first whole run, to land in it more than once.
TEST(BatchFaults, EveryAddressSpaceLimitEndsWithAReportNeverAnAbort) {
    if (address_sanitizer) {
        GTEST_SKIP() << "the address sanitizer needs a vast address space of its own";
    }
    const std::string transcript = batch_data("worked_examples.out");
    bool reported = false;
    bool started = false;
    bool ran_whole = false;
    for (rlim_t size = 1024 * 1024; size <= 12 * 1024 * 1024; size += (ran_whole ? 64 : 16) * 1024) {
        const BatchOutcome outcome = run_batch(Input::transcript, Output::file, {{RLIMIT_AS, size}}, {});
        SCOPED_TRACE("address space " + std::to_string(size));
        ASSERT_TRUE(outcome.result.has_value());
        EXPECT_EQ(outcome.errors.find("terminate"), std::string::npos) << outcome.errors;
        if (!started && could_not_start(*outcome.result, outcome.output)) {
            continue;
        }
        started = true;
        const bool whole = *outcome.result == exited_with(0) && outcome.output == transcript;
        ran_whole = ran_whole || whole;
        const bool out_of_memory = *outcome.result == exited_with(255) &&
                                   (outcome.output.ends_with("Error during run-time initialization") ||
                                    outcome.output.find("\r\nOut of memory in module VELMORAX at address ") !=
                                        std::string::npos);
        reported = reported || out_of_memory;
        EXPECT_TRUE(whole || out_of_memory) << *outcome.result << "\n" << outcome.output.substr(0, 200);
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(reported) << "no size made storage run out";
}

// ---- At a terminal ----------------------------------------------------------

constexpr std::string_view title_text = "This program computes capacitive";
constexpr std::string_view menu_prompt = "Make a selection from the MAIN MENU then <ENTER>.";
constexpr std::string_view key_pause_text = "Hit any key to return to system";
constexpr std::string_view field_label = "Capacitive Reactance (in ohms)=";
constexpr std::string_view invalid_choice_notice = "You must select 1 to 5 from the MAIN MENU";
constexpr std::string_view start_up_failure = "Error during run-time initialization";
// The question the first paint asks, and an answer that reports a bar cursor.
constexpr std::string_view cursor_shape_question = "\x1bP$q q\x1b\\";
constexpr std::string_view bar_cursor_answer = "\x1bP1$r6 q\x1b\\";
// What the program sends first whenever it paints a screen of its own.
constexpr std::string_view auto_wrap_off = "\x1b[?7l";

enum class Stage : std::uint8_t { title, typing, key_pause };

enum class Fault : std::uint8_t {
    fatal_signal,                // ends the program by that signal
    ignored_signal,              // inherited as ignored: the run goes on to its end
    hang_up,                     // the terminal closed under the program: it ends, SIGHUP default or ignored
    output_blocked,              // SIGTERM while the terminal takes no output; the restore once it does
    small_stack,                 // a stack of `number` KiB
    small_address_space,         // growing limits: the start-up message until the title shows
    ended_before_the_answer,     // the program ends right after its first paint, as `ending` says
    suspend_key_is_a_character,  // no job control or no suspend key: Ctrl+Z types code 26
    line_mode_closed_stream,     // TERM=dumb with standard output or input closed
    cursor_shape_never_told,     // the terminal never answers the question (tmux, GNU screen)
    split_arrow_key,             // an arrow key's bytes `number` ms apart, ESCDELAY as `text`
    late_line_feed,              // a line feed long after the Enter of the title
    terminal_reply_typed,        // the terminal's reply `text` arrives while typing
    invalid_choice_at_24_rows,   // the notice, then the menu and a calculator at 80x24
    window_larger_than_screen,   // 100x30: outside 80x25 the terminal's own colours
    output_redirected,           // standard output a file or a pipe, standard input the terminal
    crafted_terminfo,            // TERM `term`, an entry made here: padding, keypad strings it cannot undo or too long
    alt_string_typed,            // `text` (an Alt key that begins a terminal string, or a key like one), then a digit
    esc_then_digit,              // Esc and a digit in two writes `number` ms apart, or in one (0); ESCDELAY 1000
    screens_on_another_terminal, // standard output another terminal, keys from this one
    keys_typed_after_a_quick_end,  // SIGTERM at the first paint, keys for the shell behind it, no answer
    question_not_asked,          // inside tmux or GNU screen: TERM `term`, or `text` set
    key_pause_on_a_tiny_window,  // `number` rows: the line that asks for the key in view
    reader_stops_reading,        // SIGTERM while the reader reads nothing; it resumes after `number` ms
    not_the_controlling_terminal,  // a session of its own, the terminal not its controlling one
    flow_control_keys,           // Ctrl+S and Ctrl+Q typed: codes 19 and 17, no flow control
};

// Terminfo entries made for the rows that need an odd terminal: what each
// has and whether its keypad mode can be used.
struct CraftedEntry {
    std::string_view row_name;
    std::string_view name;
    std::string_view capabilities;  // terminfo source, before use=xterm-256color
    std::string_view keypad_on;     // as sent, padding taken out; empty: never sent
};

const std::string long_keypad_off = [] {
    std::string off = "\\E[?1l\\E>";
    for (int i = 0; i < 73; ++i) {
        off += "\\E[0m";  // 300 bytes in all
    }
    return off;
}();

const std::vector<CraftedEntry>& crafted_entries() {
    static const std::vector<CraftedEntry> entries{
        {"TerminfoPaddingInTheKeypadStrings", "vx-padded", "smkx=\\E[?1h\\E=$<10/>, rmkx=\\E[?1l\\E>$<10/>,", "\x1b[?1h\x1b="},  // as wy75ap
        {"TerminfoRmkxTheSameAsSmkx", "vx-same-rmkx", "smkx=\\E=$<4>, rmkx=\\E=$<4>,", ""},                             // as ergo4000
        {"TerminfoSmkxWithoutRmkx", "vx-no-rmkx", "smkx=\\E=, rmkx@,", ""},                                             // as tek4125
        {"TerminfoRmkxOf300Bytes", "vx-long-rmkx", "", ""},
        {"TerminfoF1AsScoansiSendsIt", "vx-scoansi-f1", "kf1=\\E[M,", "\x1b[?1h\x1b="},  // F1 as scoansi sends it
    };
    return entries;
}

// The entries compiled into a directory for TERMINFO, once per run, and
// removed at its end.
class CraftedTerminfo {
public:
    CraftedTerminfo() : directory_(::testing::TempDir() + "velmorax-terminfo-" + std::to_string(getpid())) {
        const std::string source_path = directory_ + "/entries.src";
        const std::string make = "mkdir -p '" + directory_ + "'";
        EXPECT_EQ(std::system(make.c_str()), 0) << make;
        std::ofstream source(source_path);
        for (const CraftedEntry& entry : crafted_entries()) {
            const std::string capabilities = entry.name == "vx-long-rmkx"
                                                 ? "smkx=\\E[?1h\\E=, rmkx=" + long_keypad_off + ","
                                                 : std::string(entry.capabilities);
            source << entry.name << "|made for a fault row,\n\t" << capabilities << " use=xterm-256color,\n";
        }
        source.close();
        const std::string compile = "tic -x -o '" + directory_ + "' '" + source_path + "' 2>/dev/null";
        EXPECT_EQ(std::system(compile.c_str()), 0) << compile;
    }
    ~CraftedTerminfo() { (void)!std::system(("rm -rf '" + directory_ + "'").c_str()); }
    CraftedTerminfo(const CraftedTerminfo&) = delete;
    CraftedTerminfo& operator=(const CraftedTerminfo&) = delete;
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

const std::string& crafted_terminfo_directory() {
    static const CraftedTerminfo made;
    return made.directory();
}

const CraftedEntry* crafted_entry(std::string_view name) {
    for (const CraftedEntry& entry : crafted_entries()) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// How a row ends the program right after its first paint, or which stream
// a row closes.
enum class Ending : std::uint8_t { none, closed_output, full_output, broken_pipe, file_size_limit, signal, closed_input };

struct PtyRow {
    std::string name;
    Fault fault;
    Stage stage = Stage::title;
    int signal = 0;
    Ending ending = Ending::none;
    int number = 0;
    std::string text = {};
    std::string term = {};  // TERM, where not xterm-256color
};

void PrintTo(const PtyRow& row, std::ostream* out) { *out << row.name; }

std::string stage_name(Stage stage) {
    switch (stage) {
        case Stage::title:
            return "AtTheTitle";
        case Stage::typing:
            return "WhileTyping";
        case Stage::key_pause:
            return "InTheKeyPause";
    }
    return "";
}

std::string signal_name(int number) {
    if (number >= SIGRTMIN && number <= SIGRTMAX) {
        return "RTMIN" + std::to_string(number - SIGRTMIN);
    }
    return sigabbrev_np(number);
}

// Standard input and output as the row's ending has them.
void arrange_ending(Ending ending, PtyOptions& options) {
    switch (ending) {
        case Ending::closed_output:
            options.close_stdout = true;
            break;
        case Ending::full_output:
            options.stdout_file = "/dev/full";
            break;
        case Ending::broken_pipe:
            options.stdout_pipe = PtyOptions::Pipe::reader_gone;
            break;
        case Ending::file_size_limit:
            options.stdout_file = ::testing::TempDir() + "fault_matrix_small_file.txt";
            options.limits.emplace_back(RLIMIT_FSIZE, 512);  // the title's text is larger
            break;
        case Ending::closed_input:
            options.close_stdin = true;
            break;
        case Ending::none:
        case Ending::signal:
            break;
    }
}

// What standard error says for an output that fails.
std::string output_failure(Ending ending) {
    switch (ending) {
        case Ending::closed_output:
            return "velmorax: cannot write standard output: Bad file descriptor\n";
        case Ending::full_output:
            return "velmorax: cannot write standard output: No space left on device\n";
        default:
            return "";
    }
}

ExitResult end_of(Ending ending) {
    switch (ending) {
        case Ending::broken_pipe:
            return killed_by(SIGPIPE);
        case Ending::file_size_limit:
            return killed_by(SIGXFSZ);
        case Ending::signal:
            return killed_by(SIGTERM);
        default:
            return exited_with(255);
    }
}

// A new pseudo-terminal's settings after `stty susp undef`.
termios settings_without_suspend_key() {
    termios settings{};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &settings);
        close(master);
        close(slave);
    }
    settings.c_iflag |= IUTF8;
    settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    return settings;
}

std::string read_back(const std::string& path) { return read_file(path); }

class TerminalFaults : public ::testing::TestWithParam<PtyRow> {
protected:
    PtyOptions options_for(const PtyRow& row) const {
        PtyOptions options;
        options.limits = {{RLIMIT_CORE, 0}};
        switch (row.fault) {
            case Fault::ignored_signal:
                options.ignored_signals = {row.signal};
                break;
            case Fault::hang_up:
                if (row.signal != 0) {
                    options.ignored_signals = {row.signal};
                }
                break;
            case Fault::small_stack:
                options.limits.emplace_back(RLIMIT_STACK, static_cast<rlim_t>(row.number) * 1024);
                break;
            case Fault::ended_before_the_answer:
                options.answers_queries = false;
                options.terminal_setup = "\x1b[6 q";  // the user's bar cursor, which the answer reports
                arrange_ending(row.ending, options);
                break;
            case Fault::suspend_key_is_a_character:
                if (row.signal != 0) {
                    options.ignored_signals = {row.signal};
                } else {
                    options.settings = settings_without_suspend_key();
                }
                break;
            case Fault::line_mode_closed_stream:
                options.term = "dumb";
                arrange_ending(row.ending, options);
                break;
            case Fault::cursor_shape_never_told:
                options.answers_queries = false;
                options.term = row.text;
                break;
            case Fault::split_arrow_key:
                if (!row.text.empty()) {
                    options.environment.push_back("ESCDELAY=" + row.text);
                }
                break;
            case Fault::invalid_choice_at_24_rows:
                options.rows = 24;
                break;
            case Fault::window_larger_than_screen:
                options.rows = 30;
                options.columns = 100;
                break;
            case Fault::output_redirected:
                if (row.text == "file") {
                    options.stdout_file = ::testing::TempDir() + "fault_matrix_session.txt";
                } else {
                    options.stdout_pipe = PtyOptions::Pipe::read_by_test;
                }
                break;
            case Fault::esc_then_digit:
                // A long escape timeout: the two writes stay two reads
                // however slowly the program is scheduled.
                options.environment.push_back("ESCDELAY=1000");
                break;
            case Fault::keys_typed_after_a_quick_end:
                options.answers_queries = false;
                break;
            case Fault::screens_on_another_terminal:
                if (other_ != nullptr && other_->open_terminal()) {
                    options.stdout_file = ttyname(other_->slave);
                }
                break;
            case Fault::question_not_asked:
                options.answers_queries = false;
                if (!row.text.empty()) {
                    options.environment.push_back(row.text);
                }
                break;
            case Fault::key_pause_on_a_tiny_window:
                options.rows = row.number;
                break;
            case Fault::not_the_controlling_terminal:
                options.controlling_terminal = false;
                break;
            default:
                break;
        }
        if (!row.term.empty()) {
            options.term = row.term;
        }
        if (crafted_entry(row.term) != nullptr) {
            options.environment.push_back("TERMINFO=" + crafted_terminfo_directory());
        }
        return options;
    }

    void reach(Stage stage) {
        ASSERT_TRUE(run_->wait_for_text(title_text)) << run_->screen_dump();
        if (stage == Stage::title) {
            return;
        }
        run_->send(keys::enter);
        ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
        run_->send("2\r");
        ASSERT_TRUE(run_->wait_for_row(8, field_label)) << run_->screen_dump();
        if (stage == Stage::typing) {
            run_->send("12");
            ASSERT_TRUE(run_->wait_for_row(8, "12")) << run_->screen_dump();
            return;
        }
        run_->send("4E38\r");
        ASSERT_TRUE(run_->wait_for_text(key_pause_text)) << run_->screen_dump();
    }

    // From the title screen to choice 5.
    void end_normally() {
        run_->send(keys::enter);
        ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
        run_->send("5\r");
    }

    // From a stage to the run's own end: choice 5, or the key that ends
    // the key pause (keys typed during its short delay are thrown away).
    ExitResult finish_from(Stage stage) {
        switch (stage) {
            case Stage::title:
                end_normally();
                return exited_with(0);
            case Stage::typing:
                // Ctrl+U erases the field; an entry beginning with m goes back to the menu.
                run_->send("\x15m\r");
                EXPECT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
                run_->send("5\r");
                return exited_with(0);
            case Stage::key_pause:
                run_->settle(400ms);
                run_->send("x");
                return exited_with(255);
        }
        return {};
    }

    // From a field being typed to choice 5, and the end that follows.
    std::optional<ExitResult> end_from_typing() {
        const ExitResult expected = finish_from(Stage::typing);
        std::optional<ExitResult> result = run_->wait_exit();
        EXPECT_EQ(result, expected);
        return result;
    }

    // Below the title, each size ends before the terminal is taken: by the
    // kernel's SIGSEGV with nothing written (too small to start a static
    // binary at all), the dynamic loader's status 127 (too small to map a
    // dynamic one's libraries) or the start-up message. The first size that
    // shows the title runs on to choice 5.
    void scan_address_space(const PtyRow& row) {
        bool message_seen = false;
        for (rlim_t size = 1536 * 1024; size <= 12 * 1024 * 1024; size += 64 * 1024) {
            PtyOptions options = options_for(row);
            options.limits.emplace_back(RLIMIT_AS, size);
            run_.emplace(options);
            ASSERT_TRUE(run_->start());
            const std::optional<ExitResult> ended = run_->wait_exit(300ms);
            if (!ended) {
                ASSERT_TRUE(run_->wait_for_text(title_text)) << size << "\n" << run_->screen_dump();
                break;
            }
            const bool message = *ended == exited_with(255) && run_->output() == start_up_failure;
            message_seen = message_seen || message;
            EXPECT_TRUE(message || could_not_start(*ended, run_->output()))
                << size << " " << *ended << " " << run_->output();
            EXPECT_EQ(run_->settings_text(), run_->settings_text_before()) << size;
        }
        EXPECT_TRUE(message_seen);
        ASSERT_TRUE(run_->running()) << "the title never showed";
        end_normally();
    }

    // Waits until the program has ended or the text shows, whichever comes first.
    bool ended_or_showing(std::string_view text) {
        return run_->wait_for([&](const testing_support::TerminalEmulator& screen) {
            return !run_->running() || screen.find_text(text).has_value();
        });
    }

    // With the screens on another terminal: the program's side of it, for
    // standard output, and what reached that terminal.
    struct OtherTerminal {
        int master = -1;
        int slave = -1;
        std::string output;
        OtherTerminal() = default;
        OtherTerminal(const OtherTerminal&) = delete;
        OtherTerminal& operator=(const OtherTerminal&) = delete;
        ~OtherTerminal() {
            for (int fd : {master, slave}) {
                if (fd >= 0) {
                    close(fd);
                }
            }
        }
        bool open_terminal() {
            winsize size{};
            size.ws_row = 25;
            size.ws_col = 80;
            if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
                return false;
            }
            return fcntl(master, F_SETFL, O_NONBLOCK) == 0;
        }
        void read_available() {
            char buffer[16384];
            for (ssize_t n = 0; (n = read(master, buffer, sizeof buffer)) > 0;) {
                output.append(buffer, static_cast<std::size_t>(n));
            }
        }
    };

    bool other_terminal_shows(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + testing_support::default_wait;
        while (other_->output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            run_->pump(10ms);
            other_->read_available();
        }
        return true;
    }

    // Keys from the test's terminal, the screens on another one: the
    // question would leave its answer in that terminal's input.
    std::optional<ExitResult> run_on_another_terminal() {
        EXPECT_TRUE(other_terminal_shows(title_text)) << other_->output;
        run_->send(keys::enter);
        EXPECT_TRUE(other_terminal_shows("Selection is")) << other_->output;
        run_->send("5\r");
        while (run_->running()) {
            run_->pump(10ms);
            other_->read_available();
        }
        other_->read_available();
        std::optional<ExitResult> result = run_->wait_exit();
        EXPECT_EQ(result, exited_with(0));
        EXPECT_EQ(other_->output.find(cursor_shape_question), std::string::npos) << "asked on the screens' terminal";
        EXPECT_EQ(run_->output().find(cursor_shape_question), std::string::npos);
        EXPECT_EQ(run_->settings_text(), run_->settings_text_before());
        EXPECT_EQ(run_->error_output(), "");
        return result;
    }

    std::optional<PtyRunner> run_;
    GivenBack given_back_;
    bool full_check_ = true;
    std::unique_ptr<OtherTerminal> other_;
};

TEST_P(TerminalFaults, EndAsTheRowSaysAndGiveTheTerminalBack) {
    const PtyRow& row = GetParam();
    if (address_sanitizer && (row.fault == Fault::small_address_space || row.fault == Fault::small_stack)) {
        GTEST_SKIP() << "the address sanitizer needs a vast address space and deep stacks of its own";
    }
    if (row.fault == Fault::screens_on_another_terminal) {
        other_ = std::make_unique<OtherTerminal>();
    }
    run_.emplace(options_for(row));
    std::string why;
    ASSERT_TRUE(run_->start(&why)) << why;
    std::optional<ExitResult> result;
    switch (row.fault) {
        case Fault::fatal_signal:
            reach(row.stage);
            run_->send_signal(row.signal);
            result = run_->wait_exit();
            EXPECT_EQ(result, killed_by(row.signal));
            break;
        case Fault::ignored_signal: {
            reach(row.stage);
            run_->send_signal(row.signal);
            run_->settle(200ms);
            ASSERT_TRUE(run_->running()) << "ended by an ignored signal";
            EXPECT_FALSE(run_->stopped()) << "stopped by an ignored signal";
            const ExitResult expected = finish_from(row.stage);
            result = run_->wait_exit();
            EXPECT_EQ(result, expected);
            break;
        }
        case Fault::hang_up:
            reach(row.stage);
            run_->hang_up();
            // Ended, not spinning on a terminal that is gone.
            result = run_->wait_exit(1s);
            ASSERT_TRUE(result.has_value()) << "still running a second after the hang-up";
            if (row.signal == SIGHUP) {
                // Reads see the end of the input: "Input past end of file",
                // written where nothing can show it.
                EXPECT_EQ(*result, exited_with(255));
            } else {
                // The kernel's SIGHUP, unless the read saw the end first.
                EXPECT_TRUE(*result == killed_by(SIGHUP) || *result == exited_with(255)) << *result;
            }
            EXPECT_EQ(run_->error_output(), "");
            // The terminal is gone: no settings or screen to look at.
            full_check_ = false;
            break;
        case Fault::output_blocked: {
            reach(row.stage);
            run_->suspend_output();
            run_->resize(30, 100);  // a repaint that cannot be written
            std::this_thread::sleep_for(100ms);
            const auto sent = std::chrono::steady_clock::now();
            run_->send_signal(SIGTERM);
            result = run_->wait_exit(1s);
            EXPECT_EQ(result, killed_by(SIGTERM));
            EXPECT_LT(std::chrono::steady_clock::now() - sent, 400ms) << "quickly, though nothing can be written";
            run_->resume_output();
            run_->settle(100ms);
            break;
        }
        case Fault::small_stack:
            // The terminfo reader's frames may not fit a 64 to 96 KiB stack:
            // that overflow comes before anything is written or the terminal
            // taken, at once. Any larger stack runs the whole way.
            ASSERT_TRUE(ended_or_showing(title_text)) << run_->screen_dump();
            if (!run_->running() && row.number <= 96) {
                result = run_->wait_exit();
                EXPECT_EQ(result, killed_by(SIGSEGV));
                EXPECT_EQ(run_->output(), "") << "nothing written";
                EXPECT_EQ(run_->settings_text(), run_->settings_text_before());
                EXPECT_EQ(run_->error_output(), "");
                full_check_ = false;
                break;
            }
            ASSERT_TRUE(run_->running()) << "a " << row.number << " KiB stack must do\n" << run_->output();
            end_normally();
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::small_address_space:
            scan_address_space(row);
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::ended_before_the_answer: {
            ASSERT_TRUE(run_->wait_for([&](const testing_support::TerminalEmulator&) {
                return run_->output().find(cursor_shape_question) != std::string::npos;
            })) << "the question was never asked\n" << run_->output();
            if (row.ending == Ending::signal) {
                run_->send_signal(SIGTERM);
            }
            // An Enter typed right behind the answer is the shell's.
            run_->send(std::string(bar_cursor_answer) + "\r");
            result = run_->wait_exit();
            EXPECT_EQ(result, end_of(row.ending));
            // The answer is read before the restore goes out, which puts back
            // the shape it reports, not the terminal's default.
            const std::string shape = testing_support::last_cursor_shape(run_->output());
            EXPECT_TRUE(shape.empty() || shape == "\x1b[6 q") << ::testing::PrintToString(shape);
            EXPECT_EQ(run_->error_output(), output_failure(row.ending));
            EXPECT_EQ(run_->take_pending_input(), "\r") << "the answer left for the shell";
            given_back_.no_error_output = false;
            break;
        }
        case Fault::suspend_key_is_a_character:
            reach(Stage::typing);
            run_->send("\x1a");
            // Code 26 shows as its code page 437 glyph.
            EXPECT_TRUE(run_->wait_for_row(8, "12\u2192")) << run_->screen_dump();
            EXPECT_TRUE(run_->running());
            EXPECT_FALSE(run_->stopped());
            result = end_from_typing();
            break;
        case Fault::line_mode_closed_stream:
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(255));
            if (row.ending == Ending::closed_output) {
                EXPECT_EQ(run_->output(), "");
                EXPECT_EQ(run_->error_output(), output_failure(row.ending));
            } else {
                EXPECT_EQ(run_->error_output(), "velmorax: cannot read standard input: Bad file descriptor\n");
                EXPECT_NE(run_->output().find("Device I/O error in module VELMORAX at address "), std::string::npos)
                    << run_->output();
                EXPECT_EQ(run_->output().find(key_pause_text), std::string::npos) << "no key pause";
            }
            EXPECT_EQ(run_->output().find('\x1b'), std::string::npos) << "no escape sequence in line mode";
            EXPECT_EQ(run_->settings_text(), run_->settings_text_before());
            full_check_ = false;
            break;
        case Fault::cursor_shape_never_told:
            reach(Stage::typing);
            result = end_from_typing();
            // The user's shape is unknown: the terminal's own default, not terminfo's steady block.
            EXPECT_EQ(testing_support::last_cursor_shape(run_->output()),
                      testing_support::terminal_default_cursor_shape);
            break;
        case Fault::split_arrow_key: {
            reach(Stage::typing);
            run_->send("\x1b");
            std::this_thread::sleep_for(std::chrono::milliseconds(row.number));
            run_->send("[D");
            run_->settle(100ms);
            run_->send("3");
            // As the arrow: 12, one left, 3 over the 2. As Esc: the line
            // erased and [D3 typed.
            const bool arrow = row.text.empty() || std::stoi(row.text) > row.number;
            const std::string field = std::string(field_label) + "  " + (arrow ? "13" : "[D3");
            EXPECT_TRUE(run_->wait_for_row(8, field, 2s)) << run_->screen_dump();
            result = end_from_typing();
            break;
        }
        case Fault::late_line_feed:
            reach(Stage::title);
            run_->send(keys::enter);
            ASSERT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
            run_->settle(300ms);
            run_->send("\n");  // an Enter of its own: an empty choice
            EXPECT_TRUE(run_->wait_for_text(invalid_choice_notice, 2s)) << run_->screen_dump();
            run_->send(keys::enter);
            ASSERT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
            run_->send("5\r");
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::terminal_reply_typed:
            reach(Stage::typing);
            run_->send(row.text);
            run_->send("3");
            EXPECT_TRUE(run_->wait_for_row(8, std::string(field_label) + "  123", 2s)) << run_->screen_dump();
            run_->settle(100ms);
            EXPECT_EQ(testing_support::trimmed(run_->screen().row_text(8)).substr(18),
                      std::string(field_label) + "  123")
                << "nothing of the reply typed";
            result = end_from_typing();
            break;
        case Fault::invalid_choice_at_24_rows:
            // 24 rows show rows 2 to 25 of the screen: row 19 on row 18.
            ASSERT_TRUE(run_->wait_for_row(24, "Press <ENTER> to continue.")) << run_->screen_dump();
            run_->send(keys::enter);
            ASSERT_TRUE(run_->wait_for_row(18, "Selection is")) << run_->screen_dump();
            run_->send("9\r");
            ASSERT_TRUE(run_->wait_for_text(invalid_choice_notice)) << run_->screen_dump();
            run_->send(keys::enter);
            EXPECT_TRUE(run_->wait_for_row(18, "Selection is", 2s)) << run_->screen_dump();
            EXPECT_TRUE(run_->wait_for_row(24, menu_prompt, 2s)) << run_->screen_dump();
            run_->send("2\r");
            EXPECT_TRUE(run_->wait_for_row(7, field_label, 2s)) << run_->screen_dump();
            run_->send("m\r");
            ASSERT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
            run_->send("5\r");
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::window_larger_than_screen: {
            auto outside_in_default_colours = [](const testing_support::TerminalEmulator& screen) {
                for (int r = 1; r <= screen.rows(); ++r) {
                    for (int c = r <= 25 ? 81 : 1; c <= screen.columns(); ++c) {
                        const testing_support::ScreenCell cell = screen.cell(r, c);
                        if (cell.background != -1 || cell.character != U' ') {
                            return ::testing::AssertionFailure() << "row " << r << " column " << c;
                        }
                    }
                }
                return ::testing::AssertionSuccess();
            };
            reach(Stage::typing);
            EXPECT_TRUE(outside_in_default_colours(run_->screen())) << "during the run";
            result = end_from_typing();
            EXPECT_TRUE(outside_in_default_colours(run_->screen())) << "after the end";
            break;
        }
        case Fault::output_redirected: {
            // The screens on the terminal as usual, the text stream to standard output.
            ASSERT_TRUE(run_->wait_for_text(title_text)) << run_->screen_dump();
            EXPECT_TRUE(run_->screen().find_text("\u2554").has_value()) << "the frame's glyphs\n" << run_->screen_dump();
            run_->send(keys::enter);
            ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
            run_->send("5\r");
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            const std::string recorded =
                row.text == "file" ? read_back(::testing::TempDir() + "fault_matrix_session.txt") : run_->pipe_output();
            EXPECT_EQ(recorded, batch_data("choice_5.out")) << "what a redirected output receives";
            break;
        }
        case Fault::crafted_terminfo: {
            const CraftedEntry& entry = *crafted_entry(row.term);
            reach(Stage::typing);
            result = end_from_typing();
            EXPECT_EQ(run_->output().find("$<"), std::string::npos) << "padding sent as text";
            if (entry.keypad_on.empty()) {
                EXPECT_EQ(run_->output().find("\x1b="), std::string::npos) << "a keypad mode it cannot undo";
            } else {
                EXPECT_NE(run_->output().find(entry.keypad_on), std::string::npos) << "the keypad mode, without padding";
            }
            break;
        }
        case Fault::alt_string_typed: {
            // 12, the key, 9 and an editing key that shows the string was
            // no reply: the key rings the bell and 9 is typed.
            reach(Stage::typing);
            const int bells = run_->screen().bells();
            run_->send(row.text);
            run_->settle(50ms);
            run_->send("9");
            run_->settle(50ms);
            if (!row.term.empty()) {
                // A key of the terminal's own (F1) is no string: the 9 comes at once.
                EXPECT_TRUE(run_->wait_for_row(8, std::string(field_label) + "  129", 2s)) << run_->screen_dump();
            }
            run_->send(keys::left);
            EXPECT_TRUE(run_->wait_for_row(8, std::string(field_label) + "  129", 2s)) << run_->screen_dump();
            if (row.term.empty()) {
                EXPECT_GT(run_->screen().bells(), bells) << "the Alt key rings the bell";
            }
            result = end_from_typing();
            break;
        }
        case Fault::esc_then_digit: {
            reach(Stage::typing);
            const int bells = run_->screen().bells();
            if (row.number > 0) {
                run_->send(keys::escape);
                std::this_thread::sleep_for(std::chrono::milliseconds(row.number));
                run_->send("1");
            } else {
                run_->send("\x1b" "1");
            }
            run_->send("3");
            // In two writes Esc erases the line and 13 is typed; in one it
            // is Alt+1, a bell, and only the 3 is typed.
            const std::string field = std::string(field_label) + "  " + (row.number > 0 ? "13" : "123");
            EXPECT_TRUE(run_->wait_for_row(8, field, 2s)) << run_->screen_dump();
            run_->settle(100ms);
            EXPECT_EQ(testing_support::trimmed(run_->screen().row_text(8)).substr(18), field);
            EXPECT_EQ(run_->screen().bells() > bells, row.number == 0) << "a bell for Alt+1 only";
            result = end_from_typing();
            break;
        }
        case Fault::screens_on_another_terminal: {
            result = run_on_another_terminal();
            full_check_ = false;
            break;
        }
        case Fault::keys_typed_after_a_quick_end: {
            // The terminal never answers; keys typed right behind the end
            // are the shell's and stay in its input.
            ASSERT_TRUE(run_->wait_for([&](const testing_support::TerminalEmulator&) {
                return run_->output().find(cursor_shape_question) != std::string::npos;
            })) << "the question was never asked\n" << run_->output();
            run_->send_signal(SIGTERM);
            std::this_thread::sleep_for(20ms);
            run_->send("echo typed\r");
            result = run_->wait_exit();
            EXPECT_EQ(result, killed_by(SIGTERM));
            EXPECT_EQ(run_->take_pending_input(), "echo typed\r") << "keys typed for the shell thrown away";
            break;
        }
        case Fault::question_not_asked: {
            reach(Stage::typing);
            result = end_from_typing();
            EXPECT_EQ(run_->output().find(cursor_shape_question), std::string::npos) << "asked where no answer comes";
            break;
        }
        case Fault::key_pause_on_a_tiny_window: {
            // Blind from the title to the field: the window shows too little to wait for text.
            run_->settle(300ms);
            run_->send(keys::enter);
            run_->settle(300ms);
            run_->send("2\r");
            run_->settle(300ms);
            run_->send("4E38\r");
            EXPECT_TRUE(run_->wait_for_text(key_pause_text, 3s)) << "the key pause out of view\n" << run_->screen_dump();
            EXPECT_TRUE(run_->wait_for_text("Overflow", 1s)) << "the report above it\n" << run_->screen_dump();
            run_->settle(400ms);
            run_->send("x");
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(255));
            break;
        }
        case Fault::reader_stops_reading: {
            // The reader stops reading, and repaints fill the terminal's
            // buffer until the program's writes block; then SIGTERM.
            reach(Stage::typing);
            run_->stop_reading();
            for (int i = 0; i < 60; ++i) {
                run_->resize(i % 2 == 0 ? 30 : 25, i % 2 == 0 ? 100 : 80);
                std::this_thread::sleep_for(5ms);
            }
            std::this_thread::sleep_for(100ms);
            run_->send_signal(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(row.number));
            run_->resume_reading();
            result = run_->wait_exit(2s);
            EXPECT_EQ(result, killed_by(SIGTERM));
            run_->settle(200ms);
            EXPECT_TRUE(run_->output_flows()) << "the terminal's output left stopped";
            constexpr char cancel = 0x18;
            if (row.number < 200) {
                // Reading again within the restore's wait: nothing discarded.
                EXPECT_EQ(run_->output().find(cancel), std::string::npos) << "screen output discarded";
            }
            break;
        }
        case Fault::not_the_controlling_terminal:
            reach(Stage::typing);
            result = end_from_typing();
            break;
        case Fault::flow_control_keys:
            reach(Stage::typing);
            run_->send("\x13\x11");
            // Codes 19 and 17 show as their code page 437 glyphs.
            EXPECT_TRUE(run_->wait_for_row(8, "12\u203c\u25c4", 2s)) << run_->screen_dump();
            result = end_from_typing();
            break;
    }
    ASSERT_TRUE(result.has_value()) << "still running\n" << run_->screen_dump();
    if (full_check_) {
        testing_support::expect_terminal_given_back(*run_, given_back_);
    }
}

std::vector<PtyRow> terminal_rows() {
    const int fatal_signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGIO,  SIGPWR};
    const int ignorable_signals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,  SIGALRM,
                                     SIGIO,  SIGPWR,  SIGTSTP, SIGRTMIN, SIGRTMAX};
    std::vector<PtyRow> rows;
    for (Stage stage : {Stage::title, Stage::typing, Stage::key_pause}) {
        for (int number : fatal_signals) {
            rows.push_back({signal_name(number) + stage_name(stage), Fault::fatal_signal, stage, number});
        }
        for (int number : ignorable_signals) {
            rows.push_back({"Ignored" + signal_name(number) + stage_name(stage), Fault::ignored_signal, stage, number});
        }
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        rows.push_back({signal_name(number) + stage_name(Stage::typing), Fault::fatal_signal, Stage::typing, number});
    }
    for (Stage stage : {Stage::typing, Stage::key_pause}) {
        rows.push_back({"HangUp" + stage_name(stage), Fault::hang_up, stage, 0});
        rows.push_back({"HangUpWithSighupIgnored" + stage_name(stage), Fault::hang_up, stage, SIGHUP});
    }
    rows.push_back({"TermWithTheOutputBlocked", Fault::output_blocked, Stage::typing});
    rows.push_back({"TermWithTheOutputBlockedAtTheTitle", Fault::output_blocked, Stage::title});
    for (int kib : {64, 96, 128}) {
        rows.push_back({"Stack" + std::to_string(kib) + "KiB", Fault::small_stack, Stage::title, 0, Ending::none, kib});
    }
    rows.push_back({"SmallAddressSpace", Fault::small_address_space});
    const std::pair<Ending, std::string_view> endings[] = {
        {Ending::closed_output, "ClosedOutput"},    {Ending::full_output, "FullOutput"},
        {Ending::broken_pipe, "BrokenPipe"},        {Ending::file_size_limit, "FileSizeLimit"},
        {Ending::signal, "Sigterm"}};
    for (const auto& [ending, name] : endings) {
        rows.push_back({std::string(name) + "BeforeTheCursorShapeAnswer", Fault::ended_before_the_answer,
                        Stage::title, 0, ending});
    }
    rows.push_back({"CtrlZWithSigtstpIgnored", Fault::suspend_key_is_a_character, Stage::typing, SIGTSTP});
    rows.push_back({"CtrlZWithNoSuspendKey", Fault::suspend_key_is_a_character, Stage::typing, 0});
    rows.push_back({"LineModeWithOutputClosed", Fault::line_mode_closed_stream, Stage::title, 0, Ending::closed_output});
    rows.push_back({"LineModeWithInputClosed", Fault::line_mode_closed_stream, Stage::title, 0, Ending::closed_input});
    for (std::string term : {"xterm-256color", "tmux-256color"}) {
        std::string name = term.substr(0, term.find('-'));
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        rows.push_back({"CursorShapeNeverToldBy" + name, Fault::cursor_shape_never_told, Stage::typing, 0,
                        Ending::none, 0, term});
    }
    rows.push_back({"ArrowKeyBytes70msApart", Fault::split_arrow_key, Stage::typing, 0, Ending::none, 70});
    rows.push_back({"ArrowKeyBytes300msApartWithEscdelay1000", Fault::split_arrow_key, Stage::typing, 0,
                    Ending::none, 300, "1000"});
    rows.push_back({"EscThenBytes300msLaterWithEscdelay20", Fault::split_arrow_key, Stage::typing, 0,
                    Ending::none, 300, "20"});
    rows.push_back({"LineFeedLongAfterEnter", Fault::late_line_feed});
    const std::pair<std::string_view, std::string_view> replies[] = {
        {"OscEndedByBel", "\x1b]11;rgb:0000/0000/0000\x07"},
        {"OscEndedBySt", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
        {"Dcs", "\x1bP>|libvterm 0.3\x1b\\"},
        {"Apc", "\x1b_Gi=1;OK\x1b\\"},
        {"Pm", "\x1b^private\x1b\\"},
        {"Sos", "\x1bXstring\x1b\\"},
        {"X10MouseReport", "\x1b[M !!"}};
    for (const auto& [name, bytes] : replies) {
        rows.push_back({std::string(name) + "Reply", Fault::terminal_reply_typed, Stage::typing, 0, Ending::none, 0,
                        std::string(bytes)});
    }
    rows.push_back({"InvalidChoiceAt24Rows", Fault::invalid_choice_at_24_rows});
    rows.push_back({"WindowOf100x30", Fault::window_larger_than_screen});
    rows.push_back({"OutputToAFile", Fault::output_redirected, Stage::title, 0, Ending::none, 0, "file"});
    rows.push_back({"OutputToAPipe", Fault::output_redirected, Stage::title, 0, Ending::none, 0, "pipe"});
    for (const CraftedEntry& entry : crafted_entries()) {
        rows.push_back({std::string(entry.row_name), Fault::crafted_terminfo, Stage::typing, 0, Ending::none, 0, "", std::string(entry.name)});
    }
    const std::pair<std::string_view, std::string_view> string_keys[] = {
        {"AltBracket", "\x1b]"}, {"AltP", "\x1bP"}, {"AltUnderscore", "\x1b_"}, {"AltCaret", "\x1b^"},
        {"AltX", "\x1bX"}};
    for (const auto& [name, bytes] : string_keys) {
        rows.push_back({std::string(name) + "ThenADigit", Fault::alt_string_typed, Stage::typing, 0, Ending::none, 0,
                        std::string(bytes)});
    }
    rows.push_back({"Vt52F1ThenADigit", Fault::alt_string_typed, Stage::typing, 0, Ending::none, 0, "\x1bP", "vt52"});
    rows.push_back({"ScoansiF1ThenADigit", Fault::alt_string_typed, Stage::typing, 0, Ending::none, 0, "\x1b[M",
                    "vx-scoansi-f1"});
    rows.push_back({"EscThenADigit300msLaterWithEscdelay1000", Fault::esc_then_digit, Stage::typing, 0, Ending::none,
                    300});
    rows.push_back({"AltDigitInOneWrite", Fault::esc_then_digit, Stage::typing, 0, Ending::none, 0});
    rows.push_back({"ScreensOnAnotherTerminal", Fault::screens_on_another_terminal});
    rows.push_back({"KeysTypedRightAfterAQuickEnd", Fault::keys_typed_after_a_quick_end});
    rows.push_back({"NoQuestionWithTermTmux", Fault::question_not_asked, Stage::typing, 0, Ending::none, 0, "",
                    "tmux-256color"});
    rows.push_back({"NoQuestionWithTermScreen", Fault::question_not_asked, Stage::typing, 0, Ending::none, 0, "",
                    "screen"});
    rows.push_back({"NoQuestionWithTmuxSet", Fault::question_not_asked, Stage::typing, 0, Ending::none, 0,
                    "TMUX=/tmp/tmux-0/default,1,0"});
    rows.push_back({"NoQuestionWithStySet", Fault::question_not_asked, Stage::typing, 0, Ending::none, 0,
                    "STY=1.pts-0.host"});
    rows.push_back({"KeyPauseOn5Rows", Fault::key_pause_on_a_tiny_window, Stage::key_pause, 0, Ending::none, 5});
    rows.push_back({"ReaderStopsReadingThenResumes", Fault::reader_stops_reading, Stage::typing, 0, Ending::none,
                    600});
    rows.push_back({"ReaderResumesWithinTheRestoreWait", Fault::reader_stops_reading, Stage::typing, 0,
                    Ending::none, 60});
    rows.push_back({"NotTheControllingTerminal", Fault::not_the_controlling_terminal, Stage::typing});
    rows.push_back({"CtrlSAndCtrlQAreCharacters", Fault::flow_control_keys, Stage::typing});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, TerminalFaults, ::testing::ValuesIn(terminal_rows()),
                         [](const ::testing::TestParamInfo<PtyRow>& info) { return info.param.name; });

// ---- Under a job-control shell ----------------------------------------------

enum class ShellFault : std::uint8_t {
    background_start,           // `velmorax &`: stopped until `fg`
    orphaned_background_start,  // `(velmorax &)`: no one can continue it
    stopped_then_bg_then_fg,    // kill -TSTP, bg, fg
    stopped_then_bg_for_good,   // kill -TSTP, bg, with SIGTTIN ignored: it cannot stop again
    suspend_key,                // Ctrl+Z, then fg
    suspend_key_in_a_pipeline,  // Ctrl+Z stops `velmorax | cat` whole
    foreground_lost_in_a_subshell,  // `(velmorax < /dev/tty & sleep)`: the terminal taken, then the foreground lost
};

struct ShellRow {
    std::string name;
    ShellFault fault;
    JobShell::Kind shell;
    std::string command = {};  // where the row takes one
    std::string setup = {};    // run first: the terminal's settings as the user has them
};

void PrintTo(const ShellRow& row, std::ostream* out) { *out << row.name; }

class ShellFaults : public ::testing::TestWithParam<ShellRow> {
protected:
    PtyRunner& terminal() { return shell_->terminal(); }

    bool stopped(pid_t pid) {
        return terminal().wait_for([&](const testing_support::TerminalEmulator&) {
            const char state = testing_support::process_state(pid);
            return state == 'T' || state == 't';
        }, 3s);
    }

    // The program painted a screen of its own after `mark` in the terminal's output.
    bool painted_since(std::size_t mark) {
        return terminal().wait_for([&](const testing_support::TerminalEmulator&) {
            return terminal().output().find(auto_wrap_off, mark) != std::string::npos;
        });
    }

    // The program runs on, not stopped, past `quiet`.
    bool running_after(pid_t pid, std::chrono::milliseconds quiet) {
        terminal().settle(quiet);
        const char state = testing_support::process_state(pid);
        return state == 'S' || state == 'R';
    }

    // The shell takes Enter and echoes what is typed: its own settings.
    void expect_shell_works(std::string_view word) {
        const std::size_t start = terminal().output().size();
        terminal().send("echo " + std::string(word));
        EXPECT_TRUE(terminal().wait_for_text(std::string(JobShell::prompt) + "echo " + std::string(word), 2s))
            << "no echo\n" << terminal().screen_dump();
        EXPECT_TRUE(shell_->run("", 2s)) << "Enter gives no prompt\n" << terminal().screen_dump();
        EXPECT_NE(terminal().output().find("\r\n" + std::string(word) + "\r\n", start), std::string::npos)
            << terminal().screen_dump();
    }

    // Starts the command, waits for the title and stops the program as
    // `kill -TSTP` would, until the shell's prompt is back. The program's
    // process, or -1 when it never showed.
    pid_t start_then_stop(std::string_view command) {
        shell_->type(command);
        const pid_t program = terminal().wait_for_text(title_text) ? shell_->program() : -1;
        if (program <= 0) {
            ADD_FAILURE() << "the program never showed\n" << terminal().screen_dump();
            return -1;
        }
        terminal().settle(100ms);
        kill(program, SIGTSTP);
        EXPECT_TRUE(shell_->wait_for_prompt()) << terminal().screen_dump();
        EXPECT_TRUE(stopped(program));
        return program;
    }

    // From the title to choice 5, and the status the shell saw.
    void end_with_choice_five() {
        terminal().send(keys::enter);
        ASSERT_TRUE(terminal().wait_for_text(menu_prompt)) << terminal().screen_dump();
        terminal().send("5\r");
        ASSERT_TRUE(shell_->wait_for_prompt()) << terminal().screen_dump();
        ASSERT_TRUE(shell_->run("echo \"[exit $?]\""));
        EXPECT_NE(terminal().output().find("[exit 0]"), std::string::npos) << terminal().screen_dump();
    }

    std::optional<JobShell> shell_;
};

TEST_P(ShellFaults, TheShellKeepsItsTerminalAndTheProgramItsRun) {
    const ShellRow& row = GetParam();
    shell_.emplace(row.shell);
    std::string why;
    ASSERT_TRUE(shell_->start(&why)) << why;
    // The shell's own settings, as it has them at its prompt.
    const std::string shell_settings = terminal().settings_text();
    GivenBack given_back;
    given_back.settings = shell_settings;
    given_back.no_error_output = false;
    switch (row.fault) {
        case ShellFault::background_start: {
            const std::size_t start = terminal().output().size();
            ASSERT_TRUE(shell_->run("velmorax 2>err &"));
            const pid_t program = shell_->program();
            ASSERT_GT(program, 0);
            EXPECT_TRUE(stopped(program)) << "state " << testing_support::process_state(program);
            terminal().settle(200ms);
            EXPECT_EQ(terminal().output().find(auto_wrap_off, start), std::string::npos)
                << "nothing drawn while in the background";
            EXPECT_EQ(terminal().settings_text(), shell_settings);
            given_back.since = terminal().output().size();
            shell_->type("fg");
            ASSERT_TRUE(terminal().wait_for_text(title_text)) << terminal().screen_dump();
            end_with_choice_five();
            break;
        }
        case ShellFault::orphaned_background_start: {
            // The outer subshell ends at once and leaves the inner one, and
            // the program it starts, in an orphaned process group; the short
            // sleep makes sure the shell has its terminal back by then.
            const std::size_t start = terminal().output().size();
            ASSERT_TRUE(shell_->run("( (sleep 0.3; velmorax; echo \"[status $?]\") 2>err & )"));
            EXPECT_TRUE(terminal().wait_for([&](const testing_support::TerminalEmulator&) {
                return terminal().output().find("[status ", terminal().output().find("[status $?]", start) + 1) !=
                       std::string::npos;
            }, 3s)) << "still running (spinning?)\n" << terminal().screen_dump();
            const std::string after = terminal().output().substr(start);
            EXPECT_NE(after.find(std::string(start_up_failure) + "[status 255]"), std::string::npos) << after;
            EXPECT_EQ(after.find(auto_wrap_off), std::string::npos) << "the terminal untouched";
            EXPECT_EQ(after.find(cursor_shape_question), std::string::npos) << "the terminal untouched";
            EXPECT_TRUE(shell_->programs().empty());
            EXPECT_TRUE(shell_->run(""));
            EXPECT_EQ(terminal().settings_text(), shell_settings);
            EXPECT_EQ(shell_->home_file("err"), "");
            return;
        }
        case ShellFault::foreground_lost_in_a_subshell: {
            // The subshell holds the foreground while the program takes the
            // terminal and paints; when it ends the shell takes the terminal
            // back and leaves the program in an orphaned background group,
            // which can neither stop nor take it again. It gives the
            // terminal back as it found it (the settings a command runs
            // with) and ends as when the keyboard fails.
            if (!row.setup.empty()) {
                ASSERT_TRUE(shell_->run(row.setup));
            }
            ASSERT_TRUE(shell_->run("stty -g >found"));
            std::string found = shell_->home_file("found");
            found = found.substr(0, found.find('\n'));
            const std::size_t start = terminal().output().size();
            ASSERT_TRUE(shell_->run(row.command, 5s)) << terminal().screen_dump();
            EXPECT_NE(terminal().output().find(auto_wrap_off, start), std::string::npos)
                << "the program never took the terminal\n" << terminal().screen_dump();
            EXPECT_TRUE(terminal().wait_for([&](const testing_support::TerminalEmulator&) {
                return shell_->programs().empty();
            }, 3s)) << "still running, the terminal raw";
            if (row.command.find("/dev/tty") == std::string::npos) {
                // Without </dev/tty the subshell gives it /dev/null, whose end
                // it reaches at once (Input past end of file), still in the
                // foreground: the shell finds its terminal as it left it.
                EXPECT_EQ(terminal().settings_text(), shell_settings);
                expect_shell_works("after-the-subshell");
                return;
            }
            // Given back after bash's prompt came back, the settings are the
            // ones found; given back before it, readline has since put its
            // own mode over them, which it derives from what it finds, so
            // it is the prompt's mode only when the raw mode was gone.
            const std::string now = terminal().settings_text();
            EXPECT_TRUE(now == found || (row.shell == JobShell::Kind::bash && now == shell_settings))
                << "settings " << now << ", found " << found << ", at the prompt " << shell_settings;
            EXPECT_EQ(shell_->home_file("err"), "velmorax: cannot read standard input: Input/output error\n");
            // Readline took the raw settings for the shell's own when its
            // prompt came back, before the program gave them back.
            if (row.shell == JobShell::Kind::dash) {
                EXPECT_TRUE(shell_->run("")) << "the prompt, below what the program left";
                expect_shell_works("after-the-subshell");
            }
            return;
        }
        case ShellFault::stopped_then_bg_then_fg: {
            const pid_t program = start_then_stop("velmorax 2>err");
            ASSERT_GT(program, 0);
            EXPECT_EQ(terminal().settings_text(), shell_settings) << "the shell's settings while stopped";
            const std::size_t continued = terminal().output().size();
            ASSERT_TRUE(shell_->run("bg"));
            EXPECT_TRUE(stopped(program)) << "stopped again, in the background";
            terminal().settle(300ms);
            EXPECT_EQ(terminal().output().find(auto_wrap_off, continued), std::string::npos)
                << "painted over the shell from the background\n" << terminal().screen_dump();
            EXPECT_EQ(terminal().settings_text(), shell_settings) << "the shell's settings after bg";
            expect_shell_works("after-bg");
            given_back.since = terminal().output().size();
            shell_->type("fg");
            ASSERT_TRUE(terminal().wait_for_text(title_text)) << terminal().screen_dump();
            EXPECT_TRUE(running_after(program, 100ms));
            end_with_choice_five();
            break;
        }
        case ShellFault::stopped_then_bg_for_good: {
            // Continued in the background, it can neither take the terminal
            // nor stop to wait for it: the run ends as when the keyboard
            // fails, error 57 with the reason on standard error, and leaves
            // the shell's terminal alone.
            ASSERT_GT(start_then_stop("(trap '' TTIN; exec velmorax 2>err)"), 0);
            const std::size_t continued = terminal().output().size();
            ASSERT_TRUE(shell_->run("bg"));
            ASSERT_TRUE(shell_->run("wait %1; echo \"[status $?]\"", 3s)) << terminal().screen_dump();
            EXPECT_NE(terminal().output().find("[status 255]", continued), std::string::npos)
                << terminal().screen_dump();
            EXPECT_EQ(terminal().output().find(auto_wrap_off, continued), std::string::npos)
                << "painted over the shell from the background\n" << terminal().screen_dump();
            EXPECT_EQ(terminal().settings_text(), shell_settings);
            EXPECT_EQ(shell_->home_file("err"), "velmorax: cannot read standard input: Input/output error\n");
            expect_shell_works("after-the-end");
            return;
        }
        case ShellFault::suspend_key:
        case ShellFault::suspend_key_in_a_pipeline: {
            // In the pipeline the screens' text goes down the pipe: what is
            // waited for there is the paint itself.
            const bool pipeline = row.fault == ShellFault::suspend_key_in_a_pipeline;
            shell_->type(pipeline ? "velmorax 2>err | cat >log" : "velmorax 2>err");
            ASSERT_TRUE(pipeline ? painted_since(0) : terminal().wait_for_text(title_text))
                << terminal().screen_dump();
            const pid_t program = shell_->program();
            ASSERT_GT(program, 0);
            const std::size_t suspended = terminal().output().size();
            terminal().send("\x1a");
            ASSERT_TRUE(shell_->wait_for_prompt(3s)) << "Ctrl+Z did not suspend\n" << terminal().screen_dump();
            EXPECT_TRUE(stopped(program));
            if (pipeline) {
                const std::vector<pid_t> cats = testing_support::processes_named(terminal().pid(), "cat");
                ASSERT_EQ(cats.size(), 1U);
                EXPECT_TRUE(stopped(cats.front())) << "the whole job stops";
            }
            // Given back for the stop as at an end.
            GivenBack for_the_stop = given_back;
            for_the_stop.since = suspended;
            testing_support::expect_terminal_given_back(terminal(), for_the_stop);
            expect_shell_works("while-stopped");
            given_back.since = terminal().output().size();
            shell_->type("fg");
            if (!pipeline) {
                ASSERT_TRUE(terminal().wait_for_text(title_text)) << terminal().screen_dump();
                EXPECT_TRUE(running_after(program, 100ms));
                end_with_choice_five();
                break;
            }
            ASSERT_TRUE(painted_since(given_back.since)) << "not painted again after fg";
            EXPECT_TRUE(running_after(program, 100ms));
            terminal().send(keys::enter);
            EXPECT_TRUE(terminal().wait_for([&](const testing_support::TerminalEmulator&) {
                return shell_->home_file("log").find("Selection is") != std::string::npos;
            })) << "the menu never went down the pipe";
            terminal().send("5\r");
            ASSERT_TRUE(shell_->wait_for_prompt()) << terminal().screen_dump();
            ASSERT_TRUE(shell_->run("echo \"[exit ${PIPESTATUS[0]}]\""));
            EXPECT_NE(terminal().output().find("[exit 0]"), std::string::npos) << terminal().screen_dump();
            break;
        }
    }
    testing_support::expect_terminal_given_back(terminal(), given_back);
    EXPECT_EQ(shell_->home_file("err"), "") << "nothing on standard error (a sanitizer report, say)";
}

std::vector<ShellRow> shell_rows() {
    return {
        {"BackgroundStartThenFgInBash", ShellFault::background_start, JobShell::Kind::bash},
        {"OrphanedBackgroundStartInBash", ShellFault::orphaned_background_start, JobShell::Kind::bash},
        {"StoppedThenBgThenFgInBash", ShellFault::stopped_then_bg_then_fg, JobShell::Kind::bash},
        {"StoppedThenBgThenFgInDash", ShellFault::stopped_then_bg_then_fg, JobShell::Kind::dash},
        {"StoppedThenBgForGoodInBash", ShellFault::stopped_then_bg_for_good, JobShell::Kind::bash},
        {"CtrlZThenFgInBash", ShellFault::suspend_key, JobShell::Kind::bash},
        {"CtrlZThenFgInDash", ShellFault::suspend_key, JobShell::Kind::dash},
        {"CtrlZStopsAPipelineInBash", ShellFault::suspend_key_in_a_pipeline, JobShell::Kind::bash},
        {"ForegroundLostInASubshellInBash", ShellFault::foreground_lost_in_a_subshell, JobShell::Kind::bash,
         "(velmorax </dev/tty 2>err & sleep 1)"},
        {"ForegroundLostInASubshellInDash", ShellFault::foreground_lost_in_a_subshell, JobShell::Kind::dash,
         "(velmorax </dev/tty 2>err & sleep 1)"},
        // With tostop even the program's writes from the background stop
        // or fail: the restore blocks SIGTTOU around its own.
        {"ForegroundLostInASubshellWithTostopInDash", ShellFault::foreground_lost_in_a_subshell, JobShell::Kind::dash,
         "(velmorax </dev/tty 2>err & sleep 1)", "stty tostop"},
        {"ForegroundLostInASubshellReadingDevNullInBash", ShellFault::foreground_lost_in_a_subshell,
         JobShell::Kind::bash, "(velmorax 2>err & sleep 1)"},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, ShellFaults, ::testing::ValuesIn(shell_rows()),
                         [](const ::testing::TestParamInfo<ShellRow>& info) { return info.param.name; });

}  // namespace
