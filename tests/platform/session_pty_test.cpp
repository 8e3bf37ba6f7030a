// The real program under a pseudo-terminal: what it paints, and that the
// terminal is given back exactly on the ways out.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/pty_runner.h"
#include "support/terminal_given_back.h"
#include "support/sample_frames.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::SampleFrame;
using testing_support::TerminalEmulator;
using testing_support::expect_terminal_given_back;

// The tests use these two prompts as meeting points: they wait until a prompt is on the emulated
// screen before sending keys or a signal, so that the input reaches the program at a known screen.
constexpr std::string_view title_prompt = "Press <ENTER> to continue.";
constexpr std::string_view menu_prompt = "Make a selection from the MAIN MENU then <ENTER>.";

// Whether the whole screen shows the model; for waiting on a repaint.
std::function<bool(const TerminalEmulator&)> showing(const SampleFrame& sample, bool utf8 = true) {
    // The returned predicate keeps a reference to the caller's frame but a copy of utf8, so the
    // frame must outlive it. The tests hold the frame in a local variable for that.
    return [&sample, utf8](const TerminalEmulator& screen) {
        // shows_cells gives a result that also carries a message for failures; the wait needs only
        // its yes or no.
        return static_cast<bool>(testing_support::shows_cells(screen, sample.cells, utf8));
    };
}

SampleFrame title_at_start() { return testing_support::title_screen_frame(); }

// The fixture holds no state: each test makes its own runner, and so has a process and a terminal
// to itself.
class SessionPty : public ::testing::Test {
protected:
    // A fatal assertion leaves only the function it stands in, which must return void. A caller
    // that has to stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void start(PtyRunner& run) {
        std::string why;
        ASSERT_TRUE(run.start(&why)) << why;
    }
};

TEST_F(SessionPty, PaintsTheTitleScreenAsTheModelHasIt) {
    PtyRunner run;
    start(run);
    SampleFrame title = title_at_start();
    ASSERT_TRUE(run.wait_for(showing(title))) << run.screen_dump()
                                              << testing_support::shows_cells(run.screen(), title.cells).message();
    testing_support::EmulatorCursor cursor = run.screen().cursor();
    EXPECT_TRUE(cursor.visible);
    // Rows and columns count from 1, so row 25 is the bottom row of the 80x25 screen.
    EXPECT_EQ(cursor.row, 25);
    EXPECT_EQ(cursor.column, 55);
    EXPECT_EQ(cursor.shape, testing_support::EmulatorCursorShape::underline);
    // Painting down to the bottom row must not push the top row off.
    EXPECT_EQ(run.screen().lines_scrolled_off(), 0);
}

TEST_F(SessionPty, EnterShowsTheMenu) {
    PtyRunner run;
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    run.send(testing_support::keys::enter);
    SampleFrame menu = testing_support::main_menu_frame();
    ASSERT_TRUE(run.wait_for(showing(menu))) << run.screen_dump()
                                             << testing_support::shows_cells(run.screen(), menu.cells).message();
    testing_support::EmulatorCursor cursor = run.screen().cursor();
    // Column 41 of row 19 is where typed text begins; the resize test below draws its expected 123
    // from this same cell.
    EXPECT_EQ(cursor.row, 19);
    EXPECT_EQ(cursor.column, 41);
}

TEST_F(SessionPty, ChoiceFiveEndsAndGivesTheTerminalBack) {
    PtyRunner run;
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    run.send(testing_support::keys::enter);
    ASSERT_TRUE(run.wait_for_text(menu_prompt)) << run.screen_dump();
    run.send("5\r");
    auto result = run.wait_exit();
    // The result has to be tested before it is dereferenced: it is empty when no exit was seen in
    // time.
    ASSERT_TRUE(result) << run.screen_dump();
    EXPECT_EQ(*result, testing_support::exited_with(0));
    expect_terminal_given_back(run);
    // The last screen, all blue, stays; the shell's line scrolled in below it.
    EXPECT_EQ(run.screen().lines_scrolled_off(), 1);
    // The scroll moved the old rows 2 to 25 up to rows 1 to 24, and row 25 is now the shell's, so
    // the loop stops at 24. One cell in the middle stands for its row.
    for (int row = 1; row <= 24; ++row) {
        auto colours = testing_support::pc_colours(run.screen().cell(row, 40));
        ASSERT_TRUE(colours) << row;
        EXPECT_EQ(colours->background, 1) << row;
    }
    EXPECT_EQ(run.screen().cursor().row, 25);
    EXPECT_EQ(run.screen().cursor().column, 1);
    // The row scrolled in must not take on the blue of the screen above it, or the shell would go
    // on writing on a coloured line.
    EXPECT_EQ(run.screen().cell(25, 1).background, -1);
}

// The number is what gets sent and what the exit status is compared with; the name becomes the
// suffix of the test's name.
struct SignalCase {
    int signal;
    const char* name;
};

class SessionPtySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SessionPtySignal, AtTheTitleScreenGivesTheTerminalBackAndDiesByTheSignal) {
    PtyRunner run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    // The prompt can be found before the last bytes of the paint are in. The pause lets them
    // arrive first, since the checks below depend on the order of sequences in the output.
    run.settle(100ms);
    run.send_signal(GetParam().signal);
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    // Ending with an ordinary exit code would not do: the parent must see a death by this very
    // signal.
    EXPECT_EQ(*result, testing_support::killed_by(GetParam().signal));
    expect_terminal_given_back(run);
    // The user's cursor shape comes back: the one the terminal reported at
    // start (libvterm's own, a blinking block).
    EXPECT_NE(run.output().rfind("\x1b[1 q"), std::string::npos);
    // The last request for the old shape must come after the last one for the program's underline.
    // The check before this one is needed: for a missing sequence rfind returns npos, the largest
    // value, and this comparison would then pass.
    EXPECT_GT(run.output().rfind("\x1b[1 q"), run.output().rfind("\x1b[3 q"));
    // The title screen is still there, moved up by the shell's line.
    auto where = run.screen().find_text(title_prompt);
    ASSERT_TRUE(where);
    // The prompt was on row 25 and one line scrolled in, which leaves it on row 24.
    EXPECT_EQ(where->first, 24);
}

TEST_P(SessionPtySignal, WhileTypingAtTheMenuGivesTheTerminalBack) {
    PtyRunner run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    run.send(testing_support::keys::enter);
    ASSERT_TRUE(run.wait_for_text(menu_prompt)) << run.screen_dump();
    run.send("12");
    // Waiting for the echo proves that both keys were read, so the signal arrives in the middle of
    // field entry, with no ENTER sent.
    ASSERT_TRUE(run.wait_for_row(19, "Selection is  12"));
    run.send_signal(GetParam().signal);
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::killed_by(GetParam().signal));
    expect_terminal_given_back(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionPtySignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGQUIT, "SIGQUIT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionPty, EndsWhenTheTerminalGoesAway) {
    PtyRunner run;
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    // With the terminal gone there is no screen or setting left to compare, so the test asks only
    // that the process ends, within a second. How it ends is left open.
    run.hang_up();
    auto result = run.wait_exit(1s);
    ASSERT_TRUE(result) << "still running a second after the terminal went away";
}

TEST_F(SessionPty, ResizeRepaintsTheWholeScreen) {
    PtyRunner run;
    start(run);
    SampleFrame title = title_at_start();
    ASSERT_TRUE(run.wait_for(showing(title))) << run.screen_dump();
    // One size smaller than the screen in both directions, one larger, then the exact fit. The
    // same full frame is expected each time, so in the small window only the part in view can
    // count.
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{43, 132}, std::pair{25, 80}}) {
        run.resize(rows, columns);
        EXPECT_TRUE(run.wait_for(showing(title)))
            << rows << "x" << columns << "\n"
            << run.screen_dump() << testing_support::shows_cells(run.screen(), title.cells).message();
    }
    // The key follows the resize without a wait, so the change of size and the ENTER may be
    // pending together; the menu must still come out right.
    run.resize(43, 132);
    run.send(testing_support::keys::enter);
    SampleFrame menu = testing_support::main_menu_frame();
    EXPECT_TRUE(run.wait_for(showing(menu))) << run.screen_dump();
}

TEST_F(SessionPty, ResizeWhileTypingKeepsTheTypedText) {
    PtyRunner run;
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt));
    run.send(testing_support::keys::enter);
    ASSERT_TRUE(run.wait_for_text(menu_prompt));
    run.send("123");
    ASSERT_TRUE(run.wait_for_row(19, "Selection is  123"));
    run.resize(30, 100);
    SampleFrame menu = testing_support::main_menu_frame();
    // The expected screen is the empty menu with the typed digits drawn into its field.
    menu.text(19, 41, "123", 0x1F);
    EXPECT_TRUE(run.wait_for(showing(menu))) << run.screen_dump();
    // One more key shows that the field is still being edited and that the 4 lands after the 3,
    // not at the start.
    run.send("4");
    EXPECT_TRUE(run.wait_for_row(19, "Selection is  1234")) << run.screen_dump();
}

// The way out follows the window's size: from 100x30 down to 80x25 the
// shell's line comes in below the last screen by a scroll, as it would
// have at that size from the start, and no row of the screen is cleared.
TEST_F(SessionPty, AfterAResizeTheWayOutFitsTheNewSize) {
    // The larger start matters: at 30 rows the shell's line would fit below the 25 rows without a
    // scroll, while at 25 rows exactly one must scroll off. The count at the end tells the two
    // apart.
    PtyOptions options;
    options.rows = 30;
    options.columns = 100;
    PtyRunner run(options);
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    run.resize(25, 80);
    SampleFrame title = title_at_start();
    ASSERT_TRUE(run.wait_for(showing(title))) << run.screen_dump();
    run.settle(100ms);
    run.send_signal(SIGTERM);
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::killed_by(SIGTERM));
    expect_terminal_given_back(run);
    EXPECT_EQ(run.screen().lines_scrolled_off(), 1) << run.screen_dump();
    // The prompt was on the bottom row, the one that would be lost if the way out cleared a row
    // for the shell.
    EXPECT_TRUE(run.screen().find_text(title_prompt).has_value()) << run.screen_dump();
    EXPECT_EQ(run.screen().cursor().row, 25);
}

// The runner makes the program lead a session of its own, as `xterm -e
// velmorax` does: no shell could continue it, so the kernel discards the
// stop. The terminal is given back for it and taken again at once, and a
// continue sent after it changes nothing. (A stop under a job-control shell,
// with bg and fg, is a row of the fault matrix.)
TEST_F(SessionPty, AStopThatCannotHappenGivesTheTerminalBackAndTakesItAgainAtOnce) {
    PtyRunner run;
    start(run);
    SampleFrame title = title_at_start();
    ASSERT_TRUE(run.wait_for(showing(title))) << run.screen_dump();
    // Only output after this point is searched, so that sequences from the start-up cannot be
    // taken for the answer to the stop.
    const std::size_t before_stop = run.output().size();
    run.send_signal(SIGTSTP);
    // Giving back shows as automatic wrapping switched on (?7h), taking again as it switched off
    // (?7l) somewhere after that. The terminal's settings must also differ from those before the
    // start, and the title must be whole, all at one moment, because the states in between pass
    // quickly.
    const auto given_back_and_taken_again = [&](const TerminalEmulator& screen) {
        const std::string since = run.output().substr(before_stop);
        const std::size_t restore = since.find("\x1b[?7h");
        return restore != std::string::npos && since.find("\x1b[?7l", restore) != std::string::npos &&
               run.settings_text() != run.settings_text_before() && testing_support::shows_cells(screen, title.cells);
    };
    EXPECT_TRUE(run.wait_for(given_back_and_taken_again))
        << run.screen_dump() << "terminal raw again: " << (run.settings_text() != run.settings_text_before());
    run.send_signal(SIGCONT);
    run.settle(100ms);
    EXPECT_TRUE(testing_support::shows_cells(run.screen(), title.cells)) << run.screen_dump();
    // A key that still leads to the menu shows that input is being read after the stop and the
    // continue.
    run.send(testing_support::keys::enter);
    EXPECT_TRUE(run.wait_for_text(menu_prompt)) << run.screen_dump();
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    expect_terminal_given_back(run);
}

struct SizeCase {
    int rows;
    int columns;
};

class SessionPtySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SessionPtySize, ShowsTheTopLeftPartOfTheScreen) {
    PtyOptions options;
    options.rows = GetParam().rows;
    options.columns = GetParam().columns;
    PtyRunner run(options);
    ASSERT_TRUE(run.start());
    SampleFrame title = title_at_start();
    // The full 80x25 frame is passed for every size, so a terminal smaller than that is judged by
    // the part in view.
    ASSERT_TRUE(run.wait_for(showing(title)))
        << run.screen_dump() << testing_support::shows_cells(run.screen(), title.cells).message();
    run.send(testing_support::keys::enter);
    SampleFrame menu = testing_support::main_menu_frame();
    ASSERT_TRUE(run.wait_for(showing(menu))) << run.screen_dump();
    run.send("5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    expect_terminal_given_back(run);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SessionPtySize,
                         ::testing::Values(SizeCase{20, 60}, SizeCase{43, 132}, SizeCase{24, 80}),
                         [](const auto& info) {
                             // The name puts columns first, the reverse of the struct: {20, 60}
                             // becomes 60x20.
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

TEST_F(SessionPty, AsciiStandInsUnderANonUtf8Locale) {
    PtyOptions options;
    options.lang = "C";
    PtyRunner run(options);
    start(run);
    SampleFrame title = title_at_start();
    // Passing false compares the screen with the ASCII replacements for the frame's characters
    // instead of their UTF-8 forms.
    ASSERT_TRUE(run.wait_for(showing(title, false)))
        << run.screen_dump() << testing_support::shows_cells(run.screen(), title.cells, false).message();
    // Past the first 19 characters the row must hold exactly a plus, 41 equals signs and a plus,
    // 43 characters in all, with nothing after them.
    EXPECT_EQ(run.screen().row_text_trimmed(4).substr(19), "+" + std::string(41, '=') + "+");
    for (char c : run.output()) {
        // Where char is signed, a byte such as 0xE2 is negative and would pass as less than 0x80;
        // the cast prevents that.
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII under the C locale";
    }
}

TEST_F(SessionPty, UnknownTerminalTypeFallsBackOnTheXtermForms) {
    PtyOptions options;
    options.term = "no-such-terminal";
    PtyRunner run(options);
    start(run);
    ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
    run.send_signal(SIGTERM);
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::killed_by(SIGTERM));
    expect_terminal_given_back(run);
    // Here the cursor shape is given back with the reset form, 0, where the signal test above
    // expects the reported shape, 1.
    EXPECT_NE(run.output().rfind("\x1b[0 q"), std::string::npos);
}

TEST_F(SessionPty, OutputToAFileShowsTheScreenOnTheTerminal) {
    PtyOptions options;
    options.stdout_file = ::testing::TempDir() + "session_pty_stdout.txt";
    PtyRunner run(options);
    start(run);
    // The printed text goes to the file; the terminal shows the coloured screen.
    ASSERT_TRUE(run.wait_for([](const TerminalEmulator& screen) {
        // The title's text is in the file as well, so a coloured cell is what shows that the
        // screen itself was drawn on the terminal.
        auto colours = testing_support::pc_colours(screen.cell(10, 10));
        return colours && colours->background == 3;
    })) << run.screen_dump();
    // All the keys go at once: the first ENTER leaves the title, and 5 with ENTER waits in the
    // input until the menu reads it.
    run.send("\r5\r");
    auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    expect_terminal_given_back(run);
    // The file is read only after the exit, when everything the program wrote is in it.
    std::ifstream file(*options.stdout_file, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_NE(written.str().find(std::string(title_prompt)), std::string::npos);
}

TEST_F(SessionPty, InputFromAFileShowsTheScreens) {
    std::string input = ::testing::TempDir() + "session_pty_stdin.txt";
    {
        // The inner block closes the file, which flushes it, before the program is started on it.
        std::ofstream file(input, std::ios::binary);
        file << "\r5\r";
    }
    PtyOptions options;
    options.stdin_file = input;
    PtyRunner run(options);
    start(run);
    // No keys are sent from the terminal, so there is no screen to wait for; the test looks at
    // what is left after the exit.
    auto result = run.wait_exit();
    ASSERT_TRUE(result) << run.screen_dump();
    EXPECT_EQ(*result, testing_support::exited_with(0));
    expect_terminal_given_back(run);
    // Choice 5 leaves the screen blue.
    auto colours = testing_support::pc_colours(run.screen().cell(10, 40));
    ASSERT_TRUE(colours) << run.screen_dump();
    EXPECT_EQ(colours->background, 1);
}

// ---- Keys over a slow link, and the terminal's own reports ------------------

class SessionPtyTyping : public SessionPty {
protected:
    // Starts the program and types 12 at the main menu.
    void start_typing(PtyRunner& run) {
        start(run);
        ASSERT_TRUE(run.wait_for_text(title_prompt)) << run.screen_dump();
        run.send(testing_support::keys::enter);
        ASSERT_TRUE(run.wait_for_text(menu_prompt)) << run.screen_dump();
        run.send("12");
        ASSERT_TRUE(run.wait_for_row(19, "Selection is  12")) << run.screen_dump();
    }
    // Left with its two parts `gap` apart, then 3 over the 2.
    static void left_then_three(PtyRunner& run, std::chrono::milliseconds gap) {
        // An escape byte alone may be the Escape key or the start of an arrow key, and the program
        // can tell only by waiting for more. The pause between the two sends tests that wait.
        run.send("\x1b");
        std::this_thread::sleep_for(gap);
        run.send("[D");
        run.send("3");
    }
};

TEST_F(SessionPtyTyping, AnArrowWhoseBytesCome70MsApartMovesTheCursor) {
    PtyRunner run;
    ASSERT_NO_FATAL_FAILURE(start_typing(run));
    left_then_three(run, 70ms);
    // Left puts the cursor on the 2 of 12 and the 3 overwrites it, giving 13. Were the key broken
    // up, its bytes [D would show in the field.
    EXPECT_TRUE(run.wait_for_row(19, "Selection is  13")) << run.screen_dump();
}

TEST_F(SessionPtyTyping, EscdelaySetsHowLongTheRestOfAKeyIsWaitedFor) {
    struct Case {
        const char* escdelay;
        std::string_view row;
    };
    // The gap of 300 ms lies between the two settings. With 1000 the bytes still join into Left,
    // and 12 becomes 13. With 20 the escape has already counted as a key of its own: the 12 is
    // gone, and [D3 is taken as typed text.
    for (const Case& test : {Case{"ESCDELAY=1000", "Selection is  13"}, Case{"ESCDELAY=20", "Selection is  [D3"}}) {
        PtyOptions options;
        options.environment = {test.escdelay};
        PtyRunner run(options);
        ASSERT_NO_FATAL_FAILURE(start_typing(run));
        left_then_three(run, 300ms);
        EXPECT_TRUE(run.wait_for_row(19, test.row)) << test.escdelay << "\n" << run.screen_dump();
    }
}

// A colour answer (split, its end coming late), a DCS answer and X10 mouse
// reports arrive while the user types: the field holds only what was typed.
TEST_F(SessionPtyTyping, ReportsWhileTypingLeaveTheFieldAsTyped) {
    PtyRunner run;
    ASSERT_NO_FATAL_FAILURE(start_typing(run));
    // The colour answer stops in the middle of its value and is finished by the BEL only after the
    // pause; neither half may be taken for keys.
    run.send("\x1b]11;rgb:0000/");
    std::this_thread::sleep_for(250ms);
    run.send("0000/0000\a");
    run.send("\x1bP>|XTerm(379)\x1b\\");
    // An X10 mouse report is followed by three raw bytes that must be counted off, whatever they
    // are. The first report has bytes that are not valid UTF-8, the second ends in the printable
    // #!!, which would otherwise land in the field.
    run.send("\x1b[M \xe0\xff\x1b[M#!!");
    // The 3 comes right behind the reports, so it also shows that none of them swallows a real
    // key.
    run.send("3");
    SampleFrame menu = testing_support::main_menu_frame();
    menu.text(19, 41, "123", 0x1F);
    EXPECT_TRUE(run.wait_for(showing(menu))) << run.screen_dump()
                                             << testing_support::shows_cells(run.screen(), menu.cells).message();
    // Three characters from column 41 leave the cursor on column 44.
    EXPECT_EQ(run.screen().cursor().column, 44);
}

}  // namespace
