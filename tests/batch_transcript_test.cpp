// The real binary with standard input and output redirected: everything it
// prints reaches standard output as bytes, and must equal the checked-in
// transcript byte for byte; the exit status is checked as well.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

// Each transcript test loads an .in file, starts the real binary on it and compares what comes
// back with the .out file of the same name. The file runner captures both output streams through a
// temporary directory, while the pipe runner feeds and drains the child directly. Both collect an
// exit status through the same polling wait.
extern char** environ;

namespace {

std::string data_path(std::string_view name) { return std::string(VELMORAX_TEST_DATA) + "/batch/" + std::string(name); }

// Binary mode keeps carriage returns and line feeds as they are. A file that cannot be opened
// gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a child can open it.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit by itself
    std::string output;
    // Stays empty after a run through pipes, where standard error is not redirected.
    std::string errors;
};

// Waits for the child; a run that hangs is killed after a generous limit.
int wait_for(pid_t pid) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(30);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, which keeps the loop
    // polling.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The status is the low eight bits of the exit code, so an exit with -1 is seen as 255. Death
    // by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velmorax-batch-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// stdin from a file, stdout and stderr to files.
Outcome run_with_files(std::string_view input) {
    // Outlives the reads at the end of the function; its destructor then removes the three files
    // with the directory.
    TempDir dir;
    write_file(dir.file("in"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The path is copied into the actions, so the temporary string may end with the statement.
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(VELMORAX_BINARY), nullptr};
    pid_t pid = 0;
    Outcome outcome;
    // If the spawn fails, the status stays -1, which matches no expected status.
    if (posix_spawn(&pid, VELMORAX_BINARY, &actions, nullptr, argv, environ) == 0) {
        outcome.status = wait_for(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.output = read_file(dir.file("out"));
    outcome.errors = read_file(dir.file("err"));
    return outcome;
}

// stdin and stdout through pipes; the input is written whole first (it is
// far smaller than a pipe's buffer) and the output read to its end.
Outcome run_with_pipes(std::string_view input) {
    int to_child[2];
    int from_child[2];
    Outcome outcome;
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // The child must not keep the write end of its own input, or it would wait for more and not
    // see the end of file.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    char* argv[] = {const_cast<char*>(VELMORAX_BINARY), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VELMORAX_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    // The read loop below ends when no write end is left open; a copy kept here would block it for
    // good.
    close(from_child[1]);
    if (spawned == 0) {
        std::size_t written = 0;
        while (written < input.size()) {
            // A write may take fewer bytes than offered, so the loop goes on from the count
            // already written.
            const ssize_t n = write(to_child[1], input.data() + written, input.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    // Closing the write end is what tells the child its input is over, so it comes before the
    // output is read.
    close(to_child[1]);
    char buffer[65536];
    for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(from_child[0]);
    // Waiting comes after the draining: a child blocked on a full output pipe could not exit.
    if (spawned == 0) {
        outcome.status = wait_for(pid);
    }
    return outcome;
}

// Replaces line feeds and copies everything else, so the text should use bare line feeds: "1\n2\n"
// with "\r\n" becomes "1\r\n2\r\n".
std::string with_line_ends(std::string_view text, std::string_view line_end) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += line_end;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

struct TranscriptCase {
    std::string_view name;  // tests/data/batch/<name>.in and <name>.out
    int status;
};

void PrintTo(const TranscriptCase& c, std::ostream* out) { *out << c.name; }

// Where the output first differs, with some context, for the failure message.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    // Starts up to 80 bytes before the difference: at byte 200 the excerpt covers bytes 120 to
    // 279. The start cannot pass the end of either string, so substr does not throw.
    const std::size_t from = at < 80 ? 0 : at - 80;
    return "first difference at byte " + std::to_string(at) + "\n  expected: " +
           ::testing::PrintToString(expected.substr(from, 160)) +
           "\n  actual:   " + ::testing::PrintToString(actual.substr(from, 160));
}

bool update_requested() {
    const char* value = std::getenv("VELMORAX_UPDATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

class BatchTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(BatchTranscript, MatchesTheCheckedInTranscriptByteForByte) {
    const TranscriptCase& c = GetParam();
    const std::string input = read_file(data_path(std::string(c.name) + ".in"));
    // Catches a missing input file, which read_file reports as empty.
    ASSERT_FALSE(input.empty());
    const Outcome outcome = run_with_files(input);
    const std::string expected_path = data_path(std::string(c.name) + ".out");
    // The new transcript is written before it is read back, so the comparison then passes, but the
    // status and standard error are still checked.
    if (update_requested()) {
        write_file(expected_path, outcome.output);
    }
    const std::string expected = read_file(expected_path);
    EXPECT_EQ(outcome.status, c.status);
    // Compared as a bool so that a failure prints a short excerpt instead of two whole
    // transcripts.
    EXPECT_TRUE(outcome.output == expected) << first_difference(expected, outcome.output);
    EXPECT_EQ(outcome.errors, "");
}

// Carriage return, line feed and the pair each end one line.
TEST_P(BatchTranscript, EveryLineEndStyleGivesTheSameTranscript) {
    const TranscriptCase& c = GetParam();
    const std::string input = read_file(data_path(std::string(c.name) + ".in"));
    const std::string expected = read_file(data_path(std::string(c.name) + ".out"));
    for (std::string_view line_end : {"\r", "\r\n"}) {
        const Outcome outcome = run_with_files(with_line_ends(input, line_end));
        EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(line_end);
        EXPECT_TRUE(outcome.output == expected)
            << ::testing::PrintToString(line_end) << " " << first_difference(expected, outcome.output);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchTranscript,
    ::testing::Values(TranscriptCase{"worked_examples", 0}, TranscriptCase{"menu_choices", 0},
                      TranscriptCase{"menu_type_mismatch", 255}, TranscriptCase{"menu_escapes", 0},
                      TranscriptCase{"refusals", 0}, TranscriptCase{"overflow", 255},
                      TranscriptCase{"largest_single", 0}, TranscriptCase{"choice_5", 0},
                      TranscriptCase{"end_of_input", 255}, TranscriptCase{"end_of_input_mid_line", 255}),
    [](const ::testing::TestParamInfo<TranscriptCase>& info) { return std::string(info.param.name); });

TEST(BatchPipes, APipedRunGivesTheSameTranscriptAsFiles) {
    const std::string input = read_file(data_path("worked_examples.in"));
    const std::string expected = read_file(data_path("worked_examples.out"));
    const Outcome outcome = run_with_pipes(input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.output == expected) << first_difference(expected, outcome.output);
}

// The same failing place gives the same location in every run.
TEST(BatchErrors, TheCodeLocationIsStableFromRunToRun) {
    const std::string input = read_file(data_path("overflow.in"));
    // Two separate processes, so a location that depended on where the program was loaded could
    // differ between them.
    const Outcome first = run_with_files(input);
    const Outcome second = run_with_files(input);
    EXPECT_EQ(first.status, 255);
    EXPECT_EQ(first.output, second.output);
}

TEST(BatchPipes, EmptyInputEndsAtTheTitleScreenWithInputPastEndOfFile) {
    const Outcome outcome = run_with_pipes("");
    EXPECT_EQ(outcome.status, 255);
    EXPECT_NE(outcome.output.find("\r\nInput past end of file in module VELMORAX at address FEC9:1EE0\r\n"),
              std::string::npos);
}

}  // namespace
