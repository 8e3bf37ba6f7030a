// What the program makes of a terminal's terminfo entry.

#include "platform/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::TerminalFacts;
using platform::capabilities_from;

// The starting point for tests that change one or two facts: cursor addressing, both erases, a
// keypad pair that can be undone and UTF-8 are set, while the multiplexer flag keeps its default.
// A result that differs from the xterm test can then be put down to the fact a test altered.
TerminalFacts xterm_256color() {
    TerminalFacts facts;
    facts.term = "xterm-256color";
    facts.known = true;
    facts.back_colour_erase = true;
    facts.erase_characters = true;
    facts.cursor_addressing = true;
    facts.keypad_on = "\x1b[?1h\x1b=";
    facts.keypad_off = "\x1b[?1l\x1b>";
    facts.utf8_locale = true;
    return facts;
}

TEST(TerminalCapabilities, XtermKeepsEverythingAndTurnsTheKeypadOn) {
    const auto result = capabilities_from(xterm_256color());
    EXPECT_FALSE(result.line_mode);
    EXPECT_TRUE(result.ask_cursor_shape);
    EXPECT_TRUE(result.options.back_colour_erase);
    EXPECT_TRUE(result.options.erase_characters);
    EXPECT_EQ(result.options.keypad_on, "\x1b[?1h\x1b=");
    EXPECT_EQ(result.options.keypad_off, "\x1b[?1l\x1b>");
    EXPECT_TRUE(result.options.utf8);
    EXPECT_FALSE(result.options.linux_console);
}

TEST(TerminalCapabilities, ScreenWithoutBceAndEch) {
    TerminalFacts facts = xterm_256color();
    facts.term = "screen";
    facts.back_colour_erase = false;
    facts.erase_characters = false;
    // The two missing erases must cost no more than the erases themselves: cursor addressing is
    // still there, so the program stays out of line mode.
    const auto result = capabilities_from(facts);
    EXPECT_FALSE(result.options.back_colour_erase);
    EXPECT_FALSE(result.options.erase_characters);
    EXPECT_FALSE(result.line_mode);
}

TEST(TerminalCapabilities, LinuxConsoleIsNotAskedForItsCursor) {
    TerminalFacts facts = xterm_256color();
    facts.term = "linux";
    facts.keypad_on.clear();
    facts.keypad_off.clear();
    const auto result = capabilities_from(facts);
    EXPECT_TRUE(result.options.linux_console);
    EXPECT_FALSE(result.ask_cursor_shape);
    EXPECT_EQ(result.options.keypad_on, "");
}

TEST(TerminalCapabilities, NoCursorAddressingIsLineMode) {
    // Built from empty facts rather than from the xterm ones, so that cursor addressing stays
    // unset. The known flag is what separates this terminal from an unknown one, which lacks the
    // same facts and yet is not put in line mode.
    TerminalFacts facts;
    facts.term = "dumb";
    facts.known = true;
    const auto result = capabilities_from(facts);
    EXPECT_TRUE(result.line_mode);
    EXPECT_FALSE(result.ask_cursor_shape);
}

// TERM unset or not in the database: the ANSI terminal assumed all along,
// and nothing is asked of it.
TEST(TerminalCapabilities, UnsetOrUnknownTermKeepsTheAnsiDefaults) {
    for (const std::string& term : {std::string(), std::string("no-such-terminal")}) {
        TerminalFacts facts;
        facts.term = term;
        const auto result = capabilities_from(facts);
        const platform::TerminalOptions defaults;
        EXPECT_FALSE(result.line_mode) << term;
        EXPECT_FALSE(result.ask_cursor_shape) << term;
        EXPECT_TRUE(result.options.back_colour_erase) << term;
        EXPECT_TRUE(result.options.erase_characters) << term;
        EXPECT_EQ(result.options.keypad_on, "") << term;
        EXPECT_EQ(result.options.cursor_shape_reset, defaults.cursor_shape_reset) << term;
    }
}

struct KeypadCase {
    const char* name;
    std::string on;
    std::string off;
    bool used;
};

// Keypad mode only where it can be undone and the restore holds the undoing.
TEST(TerminalCapabilities, KeypadModeOnlyWhereItCanBeUndone) {
    // The lengths sit on either side of the limit: ESC and one more character are two bytes, so
    // max_keypad_string - 1 further ones make a string one byte too long, and max_keypad_string -
    // 2 make one that just fits.
    const std::vector<KeypadCase> cases{
        {"xterm", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", true},
        {"no rmkx (tek4125)", "\x1b=", "", false},
        {"rmkx the same as smkx (ergo4000)", "\x1b=", "\x1b=", false},
        {"rmkx over the limit", "\x1b=", "\x1b>" + std::string(platform::max_keypad_string - 1, 'm'), false},
        {"rmkx at the limit", "\x1b=", "\x1b>" + std::string(platform::max_keypad_string - 2, 'm'), true},
        {"smkx over the limit", "\x1b=" + std::string(platform::max_keypad_string - 1, 'm'), "\x1b>", false},
        {"rmkx without smkx", "", "\x1b>", true},
    };
    for (const KeypadCase& test : cases) {
        TerminalFacts facts = xterm_256color();
        facts.keypad_on = test.on;
        facts.keypad_off = test.off;
        const auto result = capabilities_from(facts);
        // The two strings stand or fall together: when the off string is missing, too long or the
        // same as the on string, a good on string is dropped with it.
        EXPECT_EQ(result.options.keypad_on, test.used ? test.on : "") << test.name;
        EXPECT_EQ(result.options.keypad_off, test.used ? test.off : "") << test.name;
    }
}

struct PaddingCase {
    std::string capability;
    std::string sent;
};

// A delay is "$<", a number that may have a decimal part, then "*" or "/" marks and ">". It is cut
// out wherever it stands, so "a$<5>b$<7>" gives "ab"; text that does not complete the form, such
// as "$<5" or "$<>", goes through unchanged.
TEST(TerminalCapabilities, PaddingIsTakenOutAsTputsDoes) {
    const std::vector<PaddingCase> cases{
        {"\x1b[?1h\x1b=$<10/>", "\x1b[?1h\x1b="},
        {"\x1b=$<4>", "\x1b="},
        {"$<2.5*>\x1b>$<1*/>", "\x1b>"},
        {"a$<5>b$<7>", "ab"},
        {"$<>", "$<>"},
        {"$<x>", "$<x>"},
        {"$<5", "$<5"},
        {"$5>", "$5>"},
        {"$", "$"},
        {"", ""},
    };
    for (const PaddingCase& test : cases) {
        EXPECT_EQ(platform::without_padding(test.capability), test.sent) << ::testing::PrintToString(test.capability);
    }
}

struct QuestionCase {
    const char* term;
    bool multiplexer_environment;
    bool asked;
};

// Where no answer comes the question is not asked.
TEST(TerminalCapabilities, NoCursorShapeQuestionInsideTmuxOrScreen) {
    // The first two rows differ in the environment flag alone, so that flag is enough to stop the
    // question. The tmux and screen rows leave it false, so there the name must do it, also with a
    // suffix as in "screen.xterm-256color".
    const std::vector<QuestionCase> cases{
        {"xterm-256color", false, true},  {"xterm-256color", true, false}, {"tmux-256color", false, false},
        {"tmux", false, false},           {"screen", false, false},        {"screen.xterm-256color", false, false},
        {"rxvt-unicode", false, true},    {"vt220", false, true},
    };
    for (const QuestionCase& test : cases) {
        TerminalFacts facts = xterm_256color();
        facts.term = test.term;
        facts.multiplexer = test.multiplexer_environment;
        EXPECT_EQ(capabilities_from(facts).ask_cursor_shape, test.asked)
            << test.term << (test.multiplexer_environment ? " with TMUX or STY" : "");
    }
}

// The reported style number goes straight into the DECSCUSR sequence, 0 included, which asks for
// the terminal's default shape.
TEST(TerminalCapabilities, CursorShapeResetForAReportedStyle) {
    EXPECT_EQ(platform::cursor_shape_reset_for(0), "\x1b[0 q");
    EXPECT_EQ(platform::cursor_shape_reset_for(6), "\x1b[6 q");
}

}  // namespace
