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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Starts the program as a child process, feeds it typed lines and compares what comes back with
// stored transcripts, with fixed text or with a second run of the program. Two runners, one over
// files and one over pipes, each return an Outcome with the status and the collected bytes; small
// helpers split, trim and compare those bytes. The later part types random calculations into the
// screens, picks the results out of the transcript, and expects the command-line form to print the
// same results for the same numbers. Each run over files gets its own temporary directory, so runs
// share no files.
extern char** environ;

namespace {

std::string data_path(std::string_view name) { return std::string(VELMORAX_TEST_DATA) + "/batch/" + std::string(name); }

// Binary mode keeps carriage returns as they are. A file that cannot be opened reads as an empty
// string, so callers that need content must check for it.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a child is started on it. Old content is replaced.
void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A runner that fails to start the child returns status -1, which no test here expects; the tests
// want 0 or 255.
struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit by itself
    std::string output;
    std::string errors;
};

// Waits for the child; a run that hangs is killed after a generous limit.
int wait_for(pid_t pid) {
    using clock = std::chrono::steady_clock;
    // A steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = clock::now() + std::chrono::seconds(30);
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The exit status is the low eight bits, so a program that exits with -1 shows as 255 here,
    // while -1 stands for a death by signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Owns a fresh directory for the life of one run and removes it with everything in it.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/velmorax-batch-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// stdin from a file, stdout and stderr to files; the arguments after the
// program's name, and the environment, as given.
Outcome run_with_files(std::string_view input, const std::vector<std::string>& arguments = {},
                       char** environment = environ) {
    // Must outlive both the child and the reads at the end, since its destructor deletes the
    // files.
    TempDir dir;
    write_file(dir.file("in"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place in the child, before the program starts, and land directly on
    // descriptors 0, 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, dir.file("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Created even if nothing is written to it, so a run without errors reads back as an empty
    // string.
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointers refer to the caller's strings, which stay alive through the spawn; the list
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(VELMORAX_BINARY)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, VELMORAX_BINARY, &actions, nullptr, argv.data(), environment) == 0) {
        // Waiting before reading means that the output files are complete.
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
    // Index 0 of each pair is the read end, index 1 the write end.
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
    // If the child kept the write end of its own input open, it would never see the end of that
    // input.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    char* argv[] = {const_cast<char*>(VELMORAX_BINARY), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VELMORAX_BINARY, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends. Holding on to from_child[1] would keep the
    // read loop below from ever seeing the end of the output.
    close(to_child[0]);
    close(from_child[1]);
    if (spawned == 0) {
        std::size_t written = 0;
        while (written < input.size()) {
            // A write may take fewer bytes than offered, so the next one continues from the count
            // so far.
            const ssize_t n = write(to_child[1], input.data() + written, input.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    // This is the child's end of input. It has to come before the read loop, or the child would
    // wait for more input while the parent waits for output.
    close(to_child[1]);
    char buffer[65536];
    // Reads until the child's end is closed, and before waiting for its exit: a child blocked on a
    // full pipe could not exit. If the spawn failed, no writer is left and the loop ends at once.
    for (ssize_t n; (n = read(from_child[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(from_child[0]);
    if (spawned == 0) {
        outcome.status = wait_for(pid);
    }
    return outcome;
}

// Expects input whose lines end in a bare line feed: "1\n5\n" with "\r\n" becomes "1\r\n5\r\n".
// Other characters pass unchanged.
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

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TranscriptCase& c, std::ostream* out) { *out << c.name; }

// Where the output first differs, with some context, for the failure message.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    // When one text is the beginning of the other, this stops at the shorter one's length.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    // Clamped because the unsigned subtraction would wrap. A difference at byte 200 shows bytes
    // 120 to 279 of each text.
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
    // A missing input file reads as empty, so this stops the test before the program is run on
    // nothing.
    ASSERT_FALSE(input.empty());
    const Outcome outcome = run_with_files(input);
    const std::string expected_path = data_path(std::string(c.name) + ".out");
    // The transcript is rewritten before it is read back, so in an updating run the output
    // comparison holds by construction; status and error output are still checked.
    if (update_requested()) {
        write_file(expected_path, outcome.output);
    }
    const std::string expected = read_file(expected_path);
    EXPECT_EQ(outcome.status, c.status);
    // Compared inside EXPECT_TRUE so that a failure prints the surroundings of the first
    // difference, not two whole transcripts.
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

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, BatchTranscript,
    ::testing::Values(TranscriptCase{"worked_examples", 0}, TranscriptCase{"menu_choices", 0},
                      TranscriptCase{"menu_type_mismatch", 255}, TranscriptCase{"menu_escapes", 0},
                      TranscriptCase{"refusals", 0}, TranscriptCase{"overflow", 255},
                      TranscriptCase{"largest_single", 0}, TranscriptCase{"choice_5", 0},
                      TranscriptCase{"end_of_input", 255}, TranscriptCase{"end_of_input_mid_line", 255},
                      // Every row of every result table, each unit text as written.
                      TranscriptCase{"result_rows", 0}),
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
    const Outcome first = run_with_files(input);
    const Outcome second = run_with_files(input);
    EXPECT_EQ(first.status, 255);
    EXPECT_EQ(first.output, second.output);
}

TEST(BatchPipes, EmptyInputEndsAtTheTitleScreenWithInputPastEndOfFile) {
    const Outcome outcome = run_with_pipes("");
    EXPECT_EQ(outcome.status, 255);
    // Searches for the message with its line ends on both sides, leaving the rest of the output
    // unchecked.
    EXPECT_NE(outcome.output.find("\r\nInput past end of file in module VELMORAX at address FEC9:1EE0\r\n"),
              std::string::npos);
}

// ---- The form for scripts against the screens --------------------------------

// One calculation both ways: what the screens are typed in batch, and the
// pair the form reads. Capacitances go with p or u, the rest plainly.
struct Calculation {
    // For example "1\np\n100\n1000\n\n" here goes with "100p 1000\n" as the pair: menu choice,
    // unit, value, frequency, and an empty line to leave the result.
    std::string screen_keys;
    std::string pair;
};

struct Calculator {
    std::string_view form_name;
    char menu_choice;
    std::string_view result_label;  // the row above the blank one before the result
    bool capacitance;
};

// The labels are compared with whole transcript lines, so their leading and trailing blanks
// matter.
constexpr Calculator calculators[] = {
    {"xc", '1', "         Reactance=                           ", true},
    {"c", '2', "         Capacitance=                         ", false},
    {"xl", '3', "         Reactance=                           ", false},
    {"l", '4', "         Inductance=                          ", false},
};

// A number of up to seven significant digits between 10^low and 10^high,
// written as people do: plainly, with a point, or with an exponent.
std::string random_number(std::mt19937& random, int low, int high) {
    std::uniform_int_distribution<int> digits(1, 9999999);
    std::uniform_int_distribution<int> power(low, high);
    std::uniform_int_distribution<int> style(0, 2);
    // The fraction lies below 1, so the power sets the upper bound: digits 1590000 and power 3
    // give 0.159 * 1000 = 159, written as "159", "159.000000" or "1.5900e+02".
    const double value = digits(random) / 1e7 * std::pow(10.0, power(random));
    char text[40];
    const char* formats[] = {"%.7g", "%.6f", "%.4e"};
    std::snprintf(text, sizeof text, formats[style(random)], value);
    return text;
}

std::vector<Calculation> random_calculations(const Calculator& calculator, int count, std::mt19937& random) {
    std::vector<Calculation> calculations;
    for (int i = 0; i < count; ++i) {
        const std::string frequency = random_number(random, 0, 7);
        Calculation calculation;
        calculation.screen_keys = std::string(1, calculator.menu_choice) + "\n";
        if (calculator.capacitance) {
            // Even indices use p and odd ones u, each with its own range of values.
            const bool pico = i % 2 == 0;
            const std::string value = pico ? random_number(random, 0, 6) : random_number(random, -3, 3);
            calculation.screen_keys += (pico ? "p\n" : "u\n") + value + "\n";
            calculation.pair = value + (pico ? "p" : "u");
        } else {
            const std::string value = random_number(random, -3, 6);
            calculation.screen_keys += value + "\n";
            calculation.pair = value;
        }
        // The empty line after the frequency answers the prompt under the result and returns to
        // the menu, ready for the next calculation's choice.
        calculation.screen_keys += frequency + "\n\n";
        calculation.pair += " " + frequency + "\n";
        calculations.push_back(calculation);
    }
    return calculations;
}

// Splits at each CR LF pair and drops the pair; text after the last one is left out.
std::vector<std::string> transcript_lines(const std::string& transcript) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = transcript.find("\r\n"); end != std::string::npos; end = transcript.find("\r\n", start)) {
        lines.push_back(transcript.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Blanks inside the text stay, and a text of blanks alone becomes empty.
std::string trimmed_blanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The result lines of a batch transcript, trimmed, the code page 437 ohm
// sign as the form writes it for the locale.
std::vector<std::string> screen_results(const std::string& transcript, std::string_view label,
                                        std::string_view ohm_sign) {
    const std::vector<std::string> lines = transcript_lines(transcript);
    std::vector<std::string> results;
    // Written as i + 2 < size so that the row two below the label exists, with no unsigned
    // subtraction to wrap on a short transcript.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] == label) {
            std::string result = trimmed_blanks(lines[i + 2]);
            for (std::size_t at = result.find('\xEA'); at != std::string::npos; at = result.find('\xEA', at)) {
                result.replace(at, 1, ohm_sign);
                // Continues behind the inserted sign, so that replaced text is not searched again.
                at += ohm_sign.size();
            }
            // The line feed makes each result directly comparable with what output_lines returns.
            results.push_back(result + "\n");
        }
    }
    return results;
}

// Unlike transcript_lines, keeps each line's end, so a comparison also covers the line feed.
std::vector<std::string> output_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        lines.push_back(output.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

class FormAgainstTheScreens : public ::testing::TestWithParam<Calculator> {};

TEST_P(FormAgainstTheScreens, ThePairsFormPrintsTheScreensResultsForRandomValues) {
    const Calculator& calculator = GetParam();
    // A fixed seed per calculator repeats the same values in each run: '1' is 49, which gives 66,
    // and '2' gives 67.
    std::mt19937 random(17 + calculator.menu_choice);
    const std::vector<Calculation> calculations = random_calculations(calculator, 300, random);
    // The first empty line passes the title screen; the 300 calculations then follow in one run.
    std::string screen_input = "\n";
    std::string pairs;
    for (const Calculation& calculation : calculations) {
        screen_input += calculation.screen_keys;
        pairs += calculation.pair;
    }
    // Choice 5 ends the program from the menu, giving the status 0 checked below.
    screen_input += "5\n";
    const Outcome screens = run_with_files(screen_input);
    ASSERT_EQ(screens.status, 0);
    struct Locale {
        std::string setting;
        std::string_view ohm_sign;
    };
    for (const Locale& locale : {Locale{"LC_ALL=C.UTF-8", "\xCE\xA9"}, Locale{"LC_ALL=C", "O"}}) {
        SCOPED_TRACE(locale.setting);
        const std::vector<std::string> expected = screen_results(screens.output, calculator.result_label, locale.ohm_sign);
        // Results are matched by position, so the counts must agree before the loop below indexes
        // both lists.
        ASSERT_EQ(expected.size(), calculations.size());
        // The child's environment holds this one setting and nothing else, so the caller's own
        // locale variables cannot change the ohm sign.
        std::vector<char*> environment{const_cast<char*>(locale.setting.c_str()), nullptr};
        const Outcome form = run_with_files(pairs, {std::string(calculator.form_name)}, environment.data());
        EXPECT_EQ(form.status, 0);
        EXPECT_EQ(form.errors, "");
        const std::vector<std::string> printed = output_lines(form.output);
        ASSERT_EQ(printed.size(), calculations.size());
        for (std::size_t i = 0; i < printed.size(); ++i) {
            EXPECT_EQ(printed[i], expected[i]) << calculations[i].pair;
        }
        // And each as its own run, for a few.
        for (std::size_t i = 0; i < calculations.size(); i += 60) {
            // Splits the pair into two arguments: in "100p 1000\n" the blank is at 4, so the first
            // is "100p" and the second starts at 5 with 10 - 4 - 2 = 4 characters, leaving out the
            // line feed.
            const std::string pair = calculations[i].pair;
            const std::size_t blank = pair.find(' ');
            // The pair now comes as arguments with empty standard input, and must print the same
            // line as it did within the long list.
            const Outcome one = run_with_files("", {std::string(calculator.form_name), pair.substr(0, blank),
                                                    pair.substr(blank + 1, pair.size() - blank - 2)},
                                               environment.data());
            EXPECT_EQ(one.status, 0);
            EXPECT_EQ(one.output, expected[i]) << pair;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Calculations, FormAgainstTheScreens, ::testing::ValuesIn(calculators),
                         [](const ::testing::TestParamInfo<Calculator>& info) {
                             return std::string(info.param.form_name);
                         });

}  // namespace
