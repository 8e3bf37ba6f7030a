// Code page 437 text as plain text in the user's locale, and the line
// session's stream to a terminal built on it: control codes pass only when
// kept, ESC never.

#include "platform/cp437.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/line_session.h"
#include "support/fake_devices.h"

namespace {

// The control codes that may pass unchanged: bell, backspace, tab, line feed and carriage return,
// joined as bits of one set. ESC, code 27, is not among them and so gets converted.
constexpr platform::ControlCodes line_controls = platform::control_code(7) | platform::control_code(8) |
                                                 platform::control_code(9) | platform::control_code(10) |
                                                 platform::control_code(13);

// A kept value of 0 is the empty set, so that control codes are converted too.
struct LocaleCase {
    const char* name;
    std::string text;
    bool utf8;
    platform::ControlCodes kept;
    std::string expected;
};

TEST(AppendForLocale, PlainTextPassesAndEveryOtherCodeIsConverted) {
    const LocaleCase cases[] = {
        {"plain ASCII", "12.5 kHz", true, 0, "12.5 kHz"},
        {"the ohm sign, UTF-8", "159 \xEA", true, 0, "159 \u03a9"},
        {"the ohm sign, ASCII", "159 \xEA", false, 0, "159 O"},
        {"ESC as its glyph", "\x1b[2J", true, line_controls, "\u2190[2J"},
        {"ESC as its stand-in", "\x1b[2J", false, line_controls, "<[2J"},
        {"line ends kept", "a\r\nb", true, line_controls, "a\r\nb"},
        {"line ends not kept", "a\r\n", true, 0, "a\u266a\u25d9"},
        {"bell, backspace and tab kept", "\a\b\t", false, line_controls, "\a\b\t"},
        {"code 127 and a frame piece", "\x7f\xcd", true, line_controls, "\u2302\u2550"},
        {"code 0", std::string("x\0y", 3), true, line_controls, "x y"},
        {"a control after plain text", "abc\x01", false, 0, "abco"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Text already in place shows that the function appends and leaves what was there.
        std::string out = "head:";
        platform::append_for_locale(out, c.text, c.utf8, c.kept);
        EXPECT_EQ(out, "head:" + c.expected);
    }
}

TEST(Cp437TerminalStream, KeepsLineControlsAndNoEscape) {
    for (const bool utf8 : {true, false}) {
        testing_support::MemoryStream inner;
        platform::Cp437TerminalStream stream(inner, utf8);
        // One write holds an escape sequence, all five kept controls and a code above 127, so
        // conversion and passing through are tested side by side.
        EXPECT_FALSE(stream.write("\x1b[H\a\b\t\r\n\xEA"));
        // Nothing is flushed first, so the converted text must have reached the inner stream when
        // write returns.
        EXPECT_EQ(inner.bytes, utf8 ? "\u2190[H\a\b\t\r\n\u03a9" : "<[H\a\b\t\r\nO");
    }
}

}  // namespace
