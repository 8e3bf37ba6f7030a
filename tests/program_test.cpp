#include "console/program.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "console/fatal_errors.h"
#include "console/text_screen.h"
#include "support/fake_devices.h"

namespace {

using testing_support::ConsoleFakes;
using testing_support::run_until_end;

// An application that fails at once at a fixed error site; the tests expect that site to be
// reported as an overflow with the address E505:0774.
void raise_overflow(console::Console& /*console*/) { console::raise_error(console::ErrorSite::single_out_of_range); }

TEST(RunProgram, RedirectedReportAndStatus255) {
    ConsoleFakes fakes(false, false);
    const int status = run_until_end(fakes.console, raise_overflow);
    EXPECT_EQ(status, 255);
    const std::string& out = fakes.output.bytes;
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test; the text goes into the message on failure.
    EXPECT_EQ(out.rfind("\r\nOverflow in module VELMORAX at address ", 0), 0U) << out;
    // XXXX:XXXX has the length of a real address. The assertion stops the test on a mismatch, so
    // the substr below is not reached with fewer than two bytes, where size() - 2 would wrap
    // round.
    ASSERT_EQ(out.size(), std::string("\r\nOverflow in module VELMORAX at address XXXX:XXXX\r\n").size());
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    EXPECT_EQ(out, "\r\nOverflow in module VELMORAX at address E505:0774\r\n");
    // No key pause when a stream is redirected.
    EXPECT_EQ(out.find("Hit any key"), std::string::npos);
}

TEST(RunProgram, ConsoleReportThenKeyPauseOneEmptyRowBelow) {
    ConsoleFakes fakes;
    // The text leaves the cursor in the middle of row 5, so the report has to begin a new row:
    // message on 6, row 7 empty, prompt on 8.
    fakes.console.locate(5, 1);
    fakes.console.print_text("typed");
    fakes.keyboard.type("x");  // typed before the pause: discarded, not the answer
    const int status = run_until_end(fakes.console, raise_overflow);
    EXPECT_EQ(status, 255);
    EXPECT_EQ(fakes.row_text_trimmed(5), "typed");
    EXPECT_EQ(fakes.row_text_trimmed(6).rfind("Overflow in module VELMORAX at address ", 0), 0U)
        << fakes.row_text_trimmed(6);
    EXPECT_EQ(fakes.row_text_trimmed(6), "Overflow in module VELMORAX at address E505:0774");
    EXPECT_EQ(fakes.row_text_trimmed(7), "");
    EXPECT_EQ(fakes.row_text_trimmed(8), "Hit any key to return to system");
    EXPECT_GE(fakes.keyboard.discards, 1);
    // With both streams on the console the output goes to screen cells, so nothing may reach the
    // stream.
    EXPECT_TRUE(fakes.output.bytes.empty());
}

TEST(RunProgram, BreakWritesBreakRightAfterTheCursorAndExitsZero) {
    ConsoleFakes fakes;
    fakes.console.locate(3, 10);
    fakes.console.print_text("12");
    const int status = run_until_end(fakes.console, [](console::Console& console) { console::break_program(console); });
    EXPECT_EQ(status, 0);
    // The text starts in column 10 after nine blanks, so 12 fills columns 10 and 11 and the word
    // follows from column 12.
    EXPECT_EQ(fakes.row_text_trimmed(3), "         12*Break*");
    // Unlike after an error report, the prompt comes on the very next row, with no empty one
    // between.
    EXPECT_EQ(fakes.row_text_trimmed(4), "Hit any key to return to system");
}

TEST(RunProgram, EndProgramShowsNothingAndExitsZero) {
    ConsoleFakes fakes(false, false);
    EXPECT_EQ(run_until_end(fakes.console, [](console::Console& console) { console::end_program(console); }), 0);
    EXPECT_TRUE(fakes.output.bytes.empty());
    // Waiting keys are dropped before a key pause, so a count of zero shows that none was begun.
    EXPECT_EQ(fakes.keyboard.discards, 0);
}

TEST(RunProgram, BreakRedirectedWritesTheWordOnly) {
    ConsoleFakes fakes(false, false);
    EXPECT_EQ(run_until_end(fakes.console, [](console::Console& console) { console::break_program(console); }), 0);
    EXPECT_EQ(fakes.output.bytes, "*Break*");
}

TEST(RunProgram, StorageNotObtainedIsReportedAsOutOfMemory) {
    ConsoleFakes fakes(false, false);
    // The exception is thrown directly, so the test needs no real shortage of memory; it must come
    // out as a run-time error with its own address and status 255.
    EXPECT_EQ(run_until_end(fakes.console, [](console::Console& /*console*/) { throw std::bad_alloc(); }), 255);
    EXPECT_EQ(fakes.output.bytes, "\r\nOut of memory in module VELMORAX at address CFB6:0120\r\n");
}

}  // namespace
