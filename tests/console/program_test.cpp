/*
 * Runs small applications under console::run_program with fake devices and checks how each run
 * ends: the exit status, the bytes or screen rows written, the keys thrown away and the text on
 * standard error. An application leaves by raising an error, by a break, by an orderly end or by a
 * failing stream. The end of the process reaches the tests as an exception, which run_until_end
 * turns into a status; one test catches it itself. Whatever a device should do, such as typed keys
 * or a failure, is set on the fakes before the run starts.
 */
#include "console/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/run_time_errors.h"
#include "console/line_input.h"
#include "support/fake_devices.h"

namespace {

using testing_support::ConsoleFakes;
using testing_support::run_until_end;

// Leaves by exception with error 6 at E505:0774, so an application that calls it goes no further
// and the report is "Overflow in module VELMORAX at address E505:0774".
void raise_overflow(console::Console& /*console*/) { numbers::raise_error(numbers::ErrorSite::single_out_of_range); }

TEST(RunProgram, RedirectedReportAndStatus255) {
    // The two flags say whether standard input and standard output are the console; with both
    // false the report goes out as plain bytes.
    ConsoleFakes fakes(false, false);
    const int status = run_until_end(fakes.console, raise_overflow);
    EXPECT_EQ(status, 255);
    const std::string& out = fakes.output.bytes;
    // rfind with position 0 looks at the very start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(out.rfind("\r\nOverflow in module VELMORAX at address ", 0), 0U) << out;
    // The X's hold the place of the nine address characters. This has to be an ASSERT: on an
    // output shorter than two bytes, size() - 2 below would wrap round and substr would throw.
    ASSERT_EQ(out.size(), std::string("\r\nOverflow in module VELMORAX at address XXXX:XXXX\r\n").size());
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    EXPECT_EQ(out, "\r\nOverflow in module VELMORAX at address E505:0774\r\n");
    // No key pause when a stream is redirected.
    EXPECT_EQ(out.find("Hit any key"), std::string::npos);
}

TEST(RunProgram, ConsoleReportThenKeyPauseOneEmptyRowBelow) {
    ConsoleFakes fakes;
    fakes.console.locate(5, 1);
    fakes.console.print_text("typed");
    fakes.keyboard.type("x");  // typed before the pause: discarded, not the answer
    const int status = run_until_end(fakes.console, raise_overflow);
    EXPECT_EQ(status, 255);
    // The report opens with a line break, so it leaves the typed text alone on row 5 and starts on
    // row 6. Its own closing line break leads to row 7, which stays empty above the prompt on row
    // 8.
    EXPECT_EQ(fakes.row_text_trimmed(5), "typed");
    EXPECT_EQ(fakes.row_text_trimmed(6).rfind("Overflow in module VELMORAX at address ", 0), 0U)
        << fakes.row_text_trimmed(6);
    EXPECT_EQ(fakes.row_text_trimmed(6), "Overflow in module VELMORAX at address E505:0774");
    EXPECT_EQ(fakes.row_text_trimmed(7), "");
    EXPECT_EQ(fakes.row_text_trimmed(8), "Hit any key to return to system");
    EXPECT_GE(fakes.keyboard.discards, 1);
    // With both streams on the console the text is found in the screen rows, and the byte stream
    // gets nothing.
    EXPECT_TRUE(fakes.output.bytes.empty());
}

TEST(RunProgram, BreakWritesBreakRightAfterTheCursorAndExitsZero) {
    ConsoleFakes fakes;
    fakes.console.locate(3, 10);
    fakes.console.print_text("12");
    // Code 3 is what Ctrl-C types; read_field meets it and the run ends from inside the read.
    fakes.keyboard.type("\x03");
    const int status =
        run_until_end(fakes.console, [](console::Console& console) { (void)console::read_field(console, ""); });
    EXPECT_EQ(status, 0);
    // Column 10 leaves nine spaces before "12", and the word follows at column 12 with no line
    // break between.
    EXPECT_EQ(fakes.row_text_trimmed(3), "         12*Break*");
    // No empty row here, unlike after an error report: the break word has no line end of its own,
    // so the prompt comes on the very next row.
    EXPECT_EQ(fakes.row_text_trimmed(4), "Hit any key to return to system");
}

TEST(RunProgram, EndProgramShowsNothingAndExitsZero) {
    ConsoleFakes fakes(false, false);
    EXPECT_EQ(run_until_end(fakes.console, [](console::Console& console) { console::end_program(console); }), 0);
    EXPECT_TRUE(fakes.output.bytes.empty());
    EXPECT_EQ(fakes.keyboard.discards, 0);
}

TEST(RunProgram, BreakRedirectedWritesTheWordOnly) {
    ConsoleFakes fakes(false, false);
    fakes.keyboard.type("\x03");
    EXPECT_EQ(
        run_until_end(fakes.console, [](console::Console& console) { (void)console::read_field(console, ""); }), 0);
    EXPECT_EQ(fakes.output.bytes, "*Break*");
}

TEST(RunProgram, StorageNotObtainedIsReportedAsOutOfMemory) {
    ConsoleFakes fakes(false, false);
    // A plain std::bad_alloc carries no error number or address; run_program reports it with those
    // of ErrorSite::storage_exhausted.
    EXPECT_EQ(run_until_end(fakes.console, [](console::Console& /*console*/) { throw std::bad_alloc(); }), 255);
    EXPECT_EQ(fakes.output.bytes, "\r\nOut of memory in module VELMORAX at address CFB6:0120\r\n");
}

// ---- The system failing the run ----------------------------------------------

void print_then_read(console::Console& console) {
    // The line and the prompt are still expected to make a single write, which the failed-output
    // cases count.
    console.print_line("Selection is");
    (void)console::read_field(console, "? ");
}

void print_then_end(console::Console& console) {
    console.print_line("Selection is");
    console::end_program(console);
}

void print_then_overflow(console::Console& console) {
    console.print_line("Selection is");
    raise_overflow(console);
}

// One way for standard output to fail, with the application that meets it and the ending expected.
// The status 141 is 128 + 13, the shell's number for a process ended by SIGPIPE, and goes with
// by_broken_pipe and an empty errors text.
struct FailedOutputCase {
    const char* name;
    int error;
    bool stdin_is_console;  // the screens shown on the terminal as well
    void (*application)(console::Console&);
    int status;
    bool by_broken_pipe;
    std::string errors;
};

// A write of standard output that fails ends the run at once, wherever it
// happens (before a wait for a key, in the end sequence, after a report):
// nothing is written again, there is no key pause, and the terminal is
// given back before the reason goes to standard error. A reader that has
// gone ends the run as SIGPIPE would, saying nothing.
TEST(RunProgram, AFailedWriteOfStandardOutputEndsTheRunAtOnce) {
    const std::string no_space = "velmorax: cannot write standard output: No space left on device\n";
    const std::vector<FailedOutputCase> cases = {
        {"before a wait", ENOSPC, false, print_then_read, 255, false, no_space},
        {"at the orderly end", ENOSPC, false, print_then_end, 255, false, no_space},
        {"after a report", ENOSPC, false, print_then_overflow, 255, false, no_space},
        {"recording a session", ENOSPC, true, print_then_read, 255, false, no_space},
        {"too large", EFBIG, false, print_then_read, 255, false,
         "velmorax: cannot write standard output: File too large\n"},
        {"closed", EBADF, true, print_then_end, 255, false,
         "velmorax: cannot write standard output: Bad file descriptor\n"},
        {"reader gone", EPIPE, false, print_then_read, 141, true, ""},
        {"reader gone after a report", EPIPE, true, print_then_overflow, 141, true, ""},
    };
    for (const FailedOutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFakes fakes(c.stdin_is_console, false);
        // Set before the run, so the very first write already fails.
        fakes.output.failure = platform::SystemError{c.error};
        try {
            // Called directly and not through run_until_end, which hands back just the status:
            // by_broken_pipe has to be read from the exception as well.
            console::run_program(fakes.console, c.application);
        } catch (const testing_support::ProcessEnded& ended) {
            EXPECT_EQ(ended.status, c.status);
            EXPECT_EQ(ended.by_broken_pipe, c.by_broken_pipe);
        }
        // The failed attempt itself counts as the one write; a report or closing text sent
        // afterwards would make it two.
        EXPECT_EQ(fakes.output.writes, 1) << "written again after it failed";
        EXPECT_EQ(fakes.errors.bytes, c.errors);
        EXPECT_EQ(fakes.keyboard.discards, 0) << "no key pause";
        if (!c.by_broken_pipe) {
            // Holds what standard error contained when the terminal was given back; empty means
            // the reason was written later. A broken pipe writes no reason, so there is no order
            // to check.
            EXPECT_EQ(fakes.process.errors_at_give_back, "") << "given back before the reason";
        }
    }
}

// An error of 0 stands for a plain end of input, with nothing on standard error. The report is
// kept without its line breaks, which the test adds.
struct FailedInputCase {
    const char* name;
    int error;
    std::string errors;
    std::string report;
};

// The end of a redirected input is error 62; a read that failed is error
// 57, with the system's reason on standard error, written by the console:
// the keyboard only says why it ended.
TEST(RunProgram, AFailedReadIsADeviceErrorWithTheReasonOnStandardError) {
    const std::vector<FailedInputCase> cases = {
        {"ended", 0, "", "Input past end of file in module VELMORAX at address FEC9:1EE0"},
        {"a directory", EISDIR, "velmorax: cannot read standard input: Is a directory\n",
         "Device I/O error in module VELMORAX at address FEC9:1F3A"},
        {"in the background for good", EIO, "velmorax: cannot read standard input: Input/output error\n",
         "Device I/O error in module VELMORAX at address FEC9:1F3A"},
    };
    for (const FailedInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFakes fakes(false, false);
        // No key is typed, so the first read finds the end at once and this error with it.
        fakes.keyboard.error_at_end = platform::SystemError{c.error};
        EXPECT_EQ(run_until_end(fakes.console, print_then_read), 255);
        EXPECT_EQ(fakes.errors.bytes, c.errors);
        // The prompt "? " leaves the cursor in mid-line, and the "\r\n" after it is the opening
        // line break of the report, not an answer to the prompt.
        EXPECT_EQ(fakes.output.bytes, "Selection is\r\n? \r\n" + c.report + "\r\n");
    }
}

}  // namespace
