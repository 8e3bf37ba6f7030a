// The real binary under faults: full and closed output, file-size limits,
// a reader that quits, input that cannot be read, signals, a stopped
// terminal, a background start and tight limits. Each row names the fault,
// how the program must end and what it must write; at a terminal, every
// row also checks the terminal given back.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

// Passed to execve, so the program runs in the test's own environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing_support::ExitResult;
using testing_support::exited_with;
using testing_support::killed_by;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
namespace keys = testing_support::keys;
using Limits = std::vector<std::pair<int, rlim_t>>;

#if defined(__SANITIZE_ADDRESS__)
// The runs with a small address space or stack skip themselves when this is true, since the
// sanitizer alone needs more than those limits allow.
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif

// A file that cannot be opened gives an empty string, the same as an empty file.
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
// Only `file` and the quitting reader leave bytes in BatchOutcome::output. With the other two it
// stays empty, so their rows ask for "" there and check the error text instead.
enum class Output : std::uint8_t { file, full_device, closed, reader_quitting_after_100_bytes };

// One run and what must come of it. Standard error is compared whole, while standard output is
// searched for a part, because a report ends in an address that the row does not state.
struct BatchRow {
    std::string_view name;
    Input input;
    Output output;
    Limits limits;
    std::vector<int> ignored_signals;
    ExitResult expected;
    std::string_view standard_error;  // exactly
    std::string_view output_contains;  // in what reached standard output
    // 0 turns this check off. With 1024 the output must be exactly the first 1024 bytes of the
    // transcript, neither shorter nor longer.
    std::size_t output_prefix_of_transcript = 0;  // so many bytes, the transcript's first
    std::vector<std::string> arguments = {};      // the form for scripts: its calculation
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name rather than the raw
// bytes of the struct.
void PrintTo(const BatchRow& row, std::ostream* out) { *out << row.name; }

struct BatchOutcome {
    std::optional<ExitResult> result;  // empty: still running after the limit, killed
    std::string output;
    std::string errors;
};

// waitpid is called without WUNTRACED, so a status here belongs to a child that has ended: by exit
// or, failing that, by a signal.
ExitResult result_of(int status) {
    return WIFEXITED(status) ? exited_with(WEXITSTATUS(status)) : killed_by(WTERMSIG(status));
}

// Polls once a millisecond, since waitpid has no time limit of its own. Past the deadline the
// child is killed and then reaped with a blocking wait, so that no process outlives its row.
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
        // The test may itself have been started with SIGPIPE ignored. Either way the writer ends
        // once the pipe has no reader: by the signal, or by a write that returns -1.
        signal(SIGPIPE, SIG_DFL);
        std::string lines;
        // Whole lines only, at least 4096 bytes to a write: 4096 copies of "\n", or 410 copies of
        // the ten-byte "100p 1MHz\n", which make 4100.
        while (lines.size() < 4096) {
            lines += line;
        }
        while (write(write_end, lines.data(), lines.size()) > 0) {
        }
        // _exit skips the exit handlers and the flushing of buffers copied from the test process
        // by fork.
        _exit(0);
    }
    return pid;
}

// A directory of its own for each run, removed with its files at the end of the scope. It is not
// copyable, since two owners would both remove the same directory.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the chosen name over the X's, so it needs an array it may change, not a
        // string literal.
        char pattern[] = "/tmp/velmorax-faults-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Scratch() {
        // rmdir takes only an empty directory, so a new kind of scratch file must be added to this
        // list. Names that were not created make unlink fail without effect.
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

// Returns the descriptor for the program's standard input, or -1 to have it closed. feeder_end is
// set only for the endless inputs and tells the caller to start a writer. O_CLOEXEC keeps the
// originals out of the program, which gets just the copies made by dup2.
int open_input(Input input, const Scratch& scratch, int& feeder_end) {
    switch (input) {
        case Input::transcript: {
            // The stream is a temporary, destroyed at the end of this statement, so the file is
            // written out before it is opened for reading.
            std::ofstream(scratch.file("in"), std::ios::binary) << batch_data("worked_examples.in");
            return open(scratch.file("in").c_str(), O_RDONLY | O_CLOEXEC);
        }
        case Input::directory:
            // Linux lets a directory be opened for reading and fails only the read, with EISDIR.
            // The fault therefore meets the program at its first read.
            return open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        case Input::closed:
            return -1;
        case Input::pairs: {
            std::ofstream pairs(scratch.file("in"), std::ios::binary);
            // Enough pairs to run into small_file: 200 answers of at least the six characters
            // "1.59 K" make 1200 bytes or more, past the limit of 1024.
            for (int i = 0; i < 200; ++i) {
                pairs << "100p 1MHz\n";
            }
            // The stream is still in scope at the open below, so it has to be flushed by hand or
            // the program could find a file cut short.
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

// The counterpart of open_input: -1 asks for a closed standard output, and reader_end is set only
// when the test itself must read from a pipe.
int open_output(Output output, const Scratch& scratch, int& reader_end) {
    switch (output) {
        case Output::file:
            return open(scratch.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        case Output::full_device:
            // /dev/full can be opened like a file, but each write to it fails with ENOSPC.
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
        // A read from a pipe may return less than asked for, so each turn asks only for what is
        // left: after 60 bytes, for 40. The total cannot pass 100.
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
                       const std::vector<std::string>& arguments = {}) {
    // Declared first because the output and error files are read back at the end, and its
    // destructor deletes them.
    Scratch scratch;
    int feeder_end = -1;
    int reader_end = -1;
    const int in = open_input(input, scratch, feeder_end);
    const int out = open_output(output, scratch, reader_end);
    const int err = open(scratch.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Built before the fork, so that the child allocates nothing between fork and exec. The
    // pointers lead into `arguments`, which stays alive throughout; execve does not write through
    // them.
    std::vector<char*> argv{const_cast<char*>(VELMORAX_BINARY)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive the exec
        // while the originals disappear. A descriptor of -1 closes the standard one, which would
        // otherwise be the test's own.
        for (auto [from, to] : {std::pair{in, 0}, std::pair{out, 1}, std::pair{err, 2}}) {
            if (from < 0) {
                close(to);
            } else {
                dup2(from, to);
            }
        }
        // An ignored signal stays ignored across exec, so whatever the test inherited is cleared
        // first and the row's own signals are ignored after that. For SIGKILL and SIGSTOP the call
        // fails and changes nothing.
        for (int number = 1; number < NSIG; ++number) {
            signal(number, SIG_DFL);
        }
        for (int number : ignored) {
            signal(number, SIG_IGN);
        }
        // Set last, so that the limits bear on the exec and the program rather than on the
        // preparations. The soft and hard limits are equal.
        for (const auto& [resource, value] : limits) {
            rlimit limit{value, value};
            setrlimit(static_cast<__rlimit_resource>(resource), &limit);
        }
        execve(argv[0], argv.data(), environ);
        // Reached only if execve fails. could_not_start counts on this status when the address
        // space is too small.
        _exit(127);
    }
    // The test must give up its copies. With the read end of the feeding pipe still open here, the
    // writer would never lose its last reader; with the write end of the output pipe open,
    // read_then_quit could not see the end if the program died early.
    for (int fd : {in, out, err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    pid_t feeder = -1;
    if (feeder_end >= 0) {
        // The writer is forked while the test holds the read end of the output pipe, and so
        // inherits it. Unless it closes that copy, the pipe still has a reader after
        // read_then_quit, and the program gets no SIGPIPE.
        feeder = start_endless_writer(feeder_end, reader_end, input == Input::endless_pairs ? "100p 1MHz\n" : "\n");
        close(feeder_end);
    }
    BatchOutcome outcome;
    // This comes before the wait, because closing the pipe is what ends the program in these rows.
    // Waiting first would run into the time limit.
    if (reader_end >= 0) {
        outcome.output = read_then_quit(reader_end);
    }
    outcome.result = wait_bounded(pid, 5s);
    // Usually the writer has already ended for want of a reader. The kill covers a program that
    // stopped reading without that, and waitpid reaps the writer in both cases.
    if (feeder > 0) {
        kill(feeder, SIGKILL);
        waitpid(feeder, nullptr, 0);
    }
    if (output == Output::file) {
        // Read only after the program has ended, so the file holds all that it wrote.
        outcome.output = read_file(scratch.file("out"));
    }
    outcome.errors = read_file(scratch.file("err"));
    return outcome;
}

constexpr std::string_view report_of_device_error = "\r\nDevice I/O error in module VELMORAX at address ";
// A limit of 1024 bytes on the size of a file. SIGXFSZ dumps core by default, so core files are
// turned off as well.
const Limits small_file{{RLIMIT_FSIZE, 1024}, {RLIMIT_CORE, 0}};

class BatchFaults : public ::testing::TestWithParam<BatchRow> {};

TEST_P(BatchFaults, EndAsTheRowSaysAndWriteWhatItSays) {
    const BatchRow& row = GetParam();
    const BatchOutcome outcome = run_batch(row.input, row.output, row.limits, row.ignored_signals, row.arguments);
    // An assertion, because the next check takes the value out of the optional.
    ASSERT_TRUE(outcome.result.has_value()) << "still running after 5 s";
    EXPECT_EQ(*outcome.result, row.expected);
    EXPECT_EQ(outcome.errors, row.standard_error);
    // A row with "" passes here, since an empty text is found at position 0.
    EXPECT_NE(outcome.output.find(row.output_contains), std::string::npos) << outcome.output;
    if (row.output_prefix_of_transcript > 0) {
        EXPECT_EQ(outcome.output, batch_data("worked_examples.out").substr(0, row.output_prefix_of_transcript));
    }
}

// The suffix of each test name comes from the row, so names must be unique and made of letters and
// digits. Status 141 is 128 + 13, the way a shell reports death by SIGPIPE: with the signal
// ignored, the program must end with that number itself. In the last row the values come as
// arguments, so its closed input gives no read error.
INSTANTIATE_TEST_SUITE_P(
    Rows, BatchFaults,
    ::testing::Values(
        BatchRow{"FullDevice", Input::transcript, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", "", 0},
        BatchRow{"ClosedOutput", Input::transcript, Output::closed, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: Bad file descriptor\n", "", 0},
        BatchRow{"FileSizeLimitWithSigxfszIgnored", Input::transcript, Output::file, small_file, {SIGXFSZ},
                 exited_with(255), "velmorax: cannot write standard output: File too large\n", "", 1024},
        BatchRow{"FileSizeLimit", Input::transcript, Output::file, small_file, {}, killed_by(SIGXFSZ), "", "",
                 1024},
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
                 "velmorax: cannot write standard output: No space left on device\n", "", 0, {"xc"}},
        BatchRow{"FormClosedOutput", Input::pairs, Output::closed, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: Bad file descriptor\n", "", 0, {"xc"}},
        BatchRow{"FormFileSizeLimitWithSigxfszIgnored", Input::pairs, Output::file, small_file, {SIGXFSZ},
                 exited_with(255), "velmorax: cannot write standard output: File too large\n", "1.59 K", 0, {"xc"}},
        BatchRow{"FormFileSizeLimit", Input::pairs, Output::file, small_file, {}, killed_by(SIGXFSZ), "", "1.59 K", 0,
                 {"xc"}},
        BatchRow{"FormReaderQuitsWhileInputIsEndless", Input::endless_pairs, Output::reader_quitting_after_100_bytes,
                 {}, {}, killed_by(SIGPIPE), "", "1.59 K", 0, {"xc"}},
        BatchRow{"FormReaderQuitsWithSigpipeIgnored", Input::endless_pairs, Output::reader_quitting_after_100_bytes,
                 {}, {SIGPIPE}, exited_with(141), "", "1589.9999\n", 0, {"--value", "xc"}},
        BatchRow{"FormInputADirectory", Input::directory, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Is a directory\n", "", 0, {"xc"}},
        BatchRow{"FormInputClosed", Input::closed, Output::file, {}, {}, exited_with(255),
                 "velmorax: cannot read standard input: Bad file descriptor\n", "", 0, {"xc"}},
        BatchRow{"FormValuesToAFullDevice", Input::closed, Output::full_device, {}, {}, exited_with(255),
                 "velmorax: cannot write standard output: No space left on device\n", "", 0,
                 {"xc", "100p", "1MHz"}}),
    [](const ::testing::TestParamInfo<BatchRow>& info) { return std::string(info.param.name); });

// Too small an address space for the static binary: exec itself fails (the
// runner's child then ends with 127) or the kernel kills the new image by
// SIGSEGV before its first instruction, as with a one-line static C program.
bool could_not_start(const ExitResult& result, const std::string& output) {
    // Empty output is part of the condition: SIGSEGV after even one byte is a crash of the running
    // program and is not excused.
    return output.empty() && (result == killed_by(SIGSEGV) || result == exited_with(127));
}

// Storage running out at any size of address space: the run ends whole, or
// with the "Out of memory" report or the start-up message, and status 255;
// never an abort. Below some size the kernel cannot start the static binary
// at all (it dies by SIGSEGV before its first instruction, as a one-line
// static C program does); above that, nothing else may kill it.
TEST(BatchFaults, EveryAddressSpaceLimitEndsWithAReportNeverAnAbort) {
    if (address_sanitizer) {
        GTEST_SKIP() << "the address sanitizer needs a vast address space of its own";
    }
    const std::string transcript = batch_data("worked_examples.out");
    bool reported = false;
    bool started = false;
    // From 1 MiB to 4 MiB in steps of 64 KiB, 49 runs in all, so that storage runs out at many
    // different points of the run.
    for (rlim_t size = 1024 * 1024; size <= 4 * 1024 * 1024; size += 64 * 1024) {
        const BatchOutcome outcome = run_batch(Input::transcript, Output::file, {{RLIMIT_AS, size}}, {});
        SCOPED_TRACE("address space " + std::to_string(size));
        ASSERT_TRUE(outcome.result.has_value());
        // The C++ run-time library writes "terminate called" when an exception escapes.
        EXPECT_EQ(outcome.errors.find("terminate"), std::string::npos) << outcome.errors;
        // Excused only below the first size that starts. Once one size has run, a larger one that
        // dies without output is a failure.
        if (!started && could_not_start(*outcome.result, outcome.output)) {
            continue;
        }
        started = true;
        // Status 0 alone is not enough: an answer lost for want of storage would show as a
        // difference from the transcript.
        const bool whole = *outcome.result == exited_with(0) && outcome.output == transcript;
        const bool out_of_memory = *outcome.result == exited_with(255) &&
                                   (outcome.output.ends_with("Error during run-time initialization") ||
                                    outcome.output.find("\r\nOut of memory in module VELMORAX at address ") !=
                                        std::string::npos);
        reported = reported || out_of_memory;
        EXPECT_TRUE(whole || out_of_memory) << *outcome.result << "\n" << outcome.output.substr(0, 200);
    }
    // Without these two checks the loop could pass when no size started, or when each one had
    // storage enough.
    EXPECT_TRUE(started);
    EXPECT_TRUE(reported) << "no size made storage run out";
}

// ---- At a terminal ----------------------------------------------------------

enum class Stage : std::uint8_t { title, typing, key_pause };
enum class Fault : std::uint8_t {
    fatal_signal,           // ends the program by that signal
    ignored_signal,         // inherited as ignored: the run goes on to choice 5
    term_output_blocked,    // SIGTERM while the terminal takes no output
    background_start,       // waits for `fg`, then runs to choice 5
    small_stack,            // a 64 KiB stack: runs to choice 5, or the kernel's SIGSEGV
    small_address_space,    // growing limits: the start-up message until the title shows
};

// `signal` is what the test sends in the rows for fatal and ignored signals, and part of their
// names; the other faults do not read it.
struct PtyRow {
    Fault fault;
    Stage stage;
    int signal = 0;
};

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

std::string row_name(const PtyRow& row) {
    switch (row.fault) {
        case Fault::fatal_signal:
            // sigabbrev_np gives the name without "SIG" and null for a real-time signal. SIGTERM
            // while typing becomes "TERMWhileTyping", SIGRTMIN "RTWhileTyping"; a second real-time
            // signal at the same stage would clash with that name.
            return std::string(sigabbrev_np(row.signal) ? sigabbrev_np(row.signal) : "RT") + stage_name(row.stage);
        case Fault::ignored_signal:
            return std::string("Ignored") + sigabbrev_np(row.signal) + stage_name(row.stage);
        case Fault::term_output_blocked:
            return "TermWithTheOutputBlocked";
        case Fault::background_start:
            return "BackgroundStartThenForeground";
        case Fault::small_stack:
            return "SmallStack";
        case Fault::small_address_space:
            return "SmallAddressSpace";
    }
    return "";
}

void PrintTo(const PtyRow& row, std::ostream* out) { *out << row_name(row); }

constexpr std::string_view title_text = "This program computes capacitive";
constexpr std::string_view key_pause_text = "Hit any key to return to system";

// Each test builds run_ from its row, starts it, brings it to a stage, applies the fault and waits
// for the end. The helpers return void because the ASSERT macros leave the function with a plain
// return.
class TerminalFaults : public ::testing::TestWithParam<PtyRow> {
protected:
    PtyOptions options_for(const PtyRow& row) const {
        PtyOptions options;
        options.limits = {{RLIMIT_CORE, 0}};
        if (row.fault == Fault::ignored_signal) {
            options.ignored_signals = {row.signal};
        }
        // Added to the core limit, not put in its place. The address space limit is missing here
        // because scan_address_space appends a different one for each run.
        if (row.fault == Fault::small_stack) {
            options.limits.emplace_back(RLIMIT_STACK, 64 * 1024);
        }
        options.background = row.fault == Fault::background_start;
        return options;
    }

    // Must be called at a fresh start. Each step waits for the text that shows the program is
    // ready before more keys are sent, so a stage is reached by what the screen shows and not by a
    // guess at the time needed.
    void reach(Stage stage) {
        ASSERT_TRUE(run_->wait_for_text(title_text)) << run_->screen_dump();
        if (stage == Stage::title) {
            return;
        }
        run_->send(keys::enter);
        ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
        run_->send("2\r");
        ASSERT_TRUE(run_->wait_for_row(8, "Capacitive Reactance (in ohms)=")) << run_->screen_dump();
        if (stage == Stage::typing) {
            // No Enter follows, so the field is still open when the signal arrives. Waiting for
            // the echo makes sure that the keys were taken.
            run_->send("12");
            ASSERT_TRUE(run_->wait_for_row(8, "12")) << run_->screen_dump();
            return;
        }
        run_->send("4E38\r");
        ASSERT_TRUE(run_->wait_for_text(key_pause_text)) << run_->screen_dump();
    }

    // From the title screen to choice 5.
    void end_normally() {
        // Works only from the title, which is why the ignored-signal row uses Stage::title: from
        // another stage, Enter would not lead to the menu.
        run_->send(keys::enter);
        ASSERT_TRUE(run_->wait_for_row(19, "Selection is")) << run_->screen_dump();
        run_->send("5\r");
    }

    // Below the title, each size ends before the terminal is taken: by the
    // kernel's SIGSEGV with nothing written (too small to start a static
    // binary at all) or with the start-up message. The first size that
    // shows the title runs on to choice 5.
    void scan_address_space(const PtyRow& row) {
        bool message_seen = false;
        // At most 41 runs, from 1.5 MiB to 4 MiB. The loop stops at the first size that shows the
        // title and leaves that run going.
        for (rlim_t size = 1536 * 1024; size <= 4 * 1024 * 1024; size += 64 * 1024) {
            PtyOptions options = options_for(row);
            options.limits.emplace_back(RLIMIT_AS, size);
            // Replaces the runner of the size before, and on the first turn the one the test body
            // started without a limit on address space.
            run_.emplace(options);
            ASSERT_TRUE(run_->start());
            // A start that fails is expected to be over within 300 ms. A run still alive after
            // that counts as started and has to show the title.
            const std::optional<ExitResult> ended = run_->wait_exit(300ms);
            if (!ended) {
                ASSERT_TRUE(run_->wait_for_text(title_text)) << size << "\n" << run_->screen_dump();
                break;
            }
            // Compared whole, so a single control sequence sent to the terminal before the message
            // would fail the row.
            const bool message =
                *ended == exited_with(255) && run_->output() == "Error during run-time initialization";
            message_seen = message_seen || message;
            EXPECT_TRUE(message || could_not_start(*ended, run_->output()))
                << size << " " << *ended << " " << run_->output();
            EXPECT_EQ(run_->settings_text(), run_->settings_text_before()) << size;
        }
        // Guards against a scan in which each small size failed to start at all, which would leave
        // the start-up message untested.
        EXPECT_TRUE(message_seen);
        // If no size showed the title, the loop ended with its last run already over, and there is
        // nothing to send keys to.
        ASSERT_TRUE(run_->running()) << "the title never showed";
        end_normally();
    }

    // Optional because the options depend on the row and the scan needs a new runner for each
    // size.
    std::optional<PtyRunner> run_;
};

TEST_P(TerminalFaults, EndAsTheRowSaysAndGiveTheTerminalBack) {
    const PtyRow& row = GetParam();
    if (address_sanitizer && row.fault == Fault::small_address_space) {
        GTEST_SKIP() << "the address sanitizer needs a vast address space of its own";
    }
    run_.emplace(options_for(row));
    std::string why;
    ASSERT_TRUE(run_->start(&why)) << why;
    // Cleared in the two cases where the output cannot show a terminal given back; those compare
    // the settings themselves.
    bool full_check = true;
    std::optional<ExitResult> result;
    switch (row.fault) {
        case Fault::fatal_signal:
            reach(row.stage);
            run_->send_signal(row.signal);
            result = run_->wait_exit();
            // An empty optional equals no result, so a run that did not end in time fails here
            // too.
            EXPECT_EQ(result, killed_by(row.signal));
            break;
        case Fault::ignored_signal:
            reach(row.stage);
            run_->send_signal(row.signal);
            // Gives the signal time to act; checked at once, a program about to die would still
            // count as running.
            run_->settle(200ms);
            EXPECT_TRUE(run_->running());
            end_normally();
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::term_output_blocked: {
            reach(row.stage);
            // The order matters: output is stopped first, so that the repaint asked for by the
            // resize has nowhere to go, and the pause lets the program get stuck in it before
            // SIGTERM comes.
            run_->suspend_output();
            run_->resize(30, 100);  // a repaint that cannot be written
            std::this_thread::sleep_for(100ms);
            run_->send_signal(SIGTERM);
            // The limit is the point of the row: a program that waited for its output to drain
            // would still be there after a second, because output resumes only after this wait.
            result = run_->wait_exit(1s);
            EXPECT_EQ(result, killed_by(SIGTERM)) << "within a second of SIGTERM";
            run_->resume_output();
            run_->settle(100ms);
            // What the terminal would not take was given up, so only the
            // settings can be checked.
            full_check = false;
            EXPECT_EQ(run_->settings_text(), run_->settings_text_before());
            break;
        }
        case Fault::background_start:
            // The pause gives a program that wrongly draws in the background time to do so before
            // the output is checked.
            run_->settle(300ms);
            EXPECT_TRUE(run_->running());
            EXPECT_EQ(run_->output(), "") << "nothing drawn while in the background";
            run_->bring_to_foreground();
            reach(Stage::title);
            end_normally();
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
        case Fault::small_stack:
            if (address_sanitizer) {
                GTEST_SKIP() << "the address sanitizer's frames need more stack";
            }
            // The terminfo reader's frames may not fit: that overflow comes
            // before the terminal is taken, so the terminal stays untouched.
            if (run_->wait_for_text(title_text, 3s)) {
                end_normally();
                result = run_->wait_exit();
                EXPECT_EQ(result, exited_with(0));
            } else {
                result = run_->wait_exit();
                EXPECT_EQ(result, killed_by(SIGSEGV));
                EXPECT_EQ(run_->output(), "");
                EXPECT_EQ(run_->settings_text(), run_->settings_text_before());
                full_check = false;
            }
            break;
        case Fault::small_address_space:
            // Leaves the last run on its way out through choice 5, so the wait and the full check
            // below apply to that one.
            scan_address_space(row);
            result = run_->wait_exit();
            EXPECT_EQ(result, exited_with(0));
            break;
    }
    ASSERT_TRUE(result.has_value()) << "still running\n" << run_->screen_dump();
    if (full_check) {
        testing_support::expect_terminal_given_back(*run_);
    }
}

// 66 rows: 20 signals at each of 3 stages, then six single ones. SIGKILL and SIGSTOP are left out
// because no program can catch them, so none could restore its terminal first.
std::vector<PtyRow> terminal_rows() {
    const int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                 SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
    std::vector<PtyRow> rows;
    for (Stage stage : {Stage::title, Stage::typing, Stage::key_pause}) {
        for (int number : fatal_signals) {
            rows.push_back({Fault::fatal_signal, stage, number});
        }
    }
    // SIGRTMIN is a value the C library gives at run time, not a constant; one stage is enough to
    // stand for the real-time signals.
    rows.push_back({Fault::fatal_signal, Stage::typing, SIGRTMIN});
    rows.push_back({Fault::ignored_signal, Stage::title, SIGUSR1});
    rows.push_back({Fault::term_output_blocked, Stage::typing, SIGTERM});
    rows.push_back({Fault::background_start, Stage::title, 0});
    rows.push_back({Fault::small_stack, Stage::title, 0});
    rows.push_back({Fault::small_address_space, Stage::title, 0});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, TerminalFaults, ::testing::ValuesIn(terminal_rows()),
                         [](const ::testing::TestParamInfo<PtyRow>& info) { return row_name(info.param); });

}  // namespace
