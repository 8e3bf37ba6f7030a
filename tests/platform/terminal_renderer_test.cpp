// The terminal renderer checked by a real terminal emulator: whatever the
// renderer sends, libvterm must end up showing exactly the model.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/signal_state.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_display.h"
#include "platform/terminal_renderer.h"
#include "support/sample_frames.h"
#include "support/terminal_emulator.h"

namespace {

using platform::CursorShape;
using testing_support::EmulatorCursorShape;
using testing_support::SampleFrame;
using testing_support::TerminalEmulator;

// Ties together the three parties of a test: the renderer, the emulator that receives its bytes,
// and the view that works out independently which model cells the emulator should show. They must
// agree on size and abilities, so tests should change them through this struct. The output string
// gathers the bytes of the whole run for checks made at the end.
struct Terminal {
    platform::TerminalRenderer renderer;
    TerminalEmulator emulator;
    testing_support::ExpectedView view;
    bool utf8;
    bool linux_console;
    std::string output;

    // full_erase false: a terminal without back-colour erase and ECH, and
    // a renderer told so.
    Terminal(int rows, int columns, bool utf8_glyphs = true, bool linux_console = false, bool full_erase = true)
        : renderer(options(rows, columns, utf8_glyphs, linux_console, full_erase)),
          emulator(rows, columns, utf8_glyphs),
          view(rows, columns),
          utf8(utf8_glyphs),
          linux_console(linux_console) {
        // On the Linux console a bright foreground is sent as bold, so the emulator has to show
        // bold as bright or the colour comparison would fail.
        emulator.set_bold_is_bright(linux_console);
        emulator.set_back_colour_erase(full_erase);
    }

    // Static, so that a test can build a second renderer with the same settings. One flag drives
    // both back-colour erase and ECH; a test that wants to split them has to fill in the options
    // itself.
    static platform::TerminalOptions options(int rows, int columns, bool utf8, bool linux_console,
                                             bool full_erase) {
        platform::TerminalOptions o;
        o.rows = rows;
        o.columns = columns;
        o.utf8 = utf8;
        o.linux_console = linux_console;
        o.back_colour_erase = full_erase;
        o.erase_characters = full_erase;
        return o;
    }

    std::string show(const SampleFrame& sample) {
        // The view needs to hear of each frame, even one whose cells did not change, because where
        // a small window stands depends on the cursors shown before. A hidden cursor is passed on
        // as such and leaves the window in place.
        view.follow(sample.cursor_row, sample.cursor_column, sample.cursor_shape != CursorShape::hidden);
        std::string bytes = renderer.render(sample.frame());
        emulator.feed(bytes);
        // The returned bytes are those of this frame alone, for tests that count or compare them.
        output += bytes;
        return bytes;
    }

    void resize(int rows, int columns) {
        emulator.resize(rows, columns);
        renderer.resize(rows, columns);
        // A new view forgets where the window stood before the resize, so the next frame decides
        // it afresh, as the tests expect of the renderer.
        view = testing_support::ExpectedView(rows, columns);
    }
};

::testing::AssertionResult shows(const Terminal& t, const SampleFrame& sample) {
    // Checks the cells first and then the cursor, so that a wrong screen is reported as such and
    // not as a cursor fault. The view supplies the expected place, which is why it must have
    // followed this frame already.
    const TerminalEmulator& e = t.emulator;
    ::testing::AssertionResult cells = testing_support::shows_view(e, sample.cells, t.view, t.utf8);
    if (!cells) {
        return cells;
    }
    testing_support::EmulatorCursor cursor = e.cursor();
    // Column 81 is where the cursor stands after a full row; it is expected on column 80, the last
    // one there is.
    int want_column = std::min(sample.cursor_column, platform::screen_columns);
    std::optional<std::pair<int, int>> want_at = t.view.terminal_cell(sample.cursor_row, want_column);
    // The unfolded column is tested again here: column 82 has been folded to 80 as well and would
    // otherwise pass for a visible place.
    bool want_visible = sample.cursor_shape != CursorShape::hidden && want_at.has_value() &&
                        sample.cursor_column <= platform::screen_columns + 1;
    if (cursor.visible != want_visible) {
        return ::testing::AssertionFailure() << "cursor visible " << cursor.visible;
    }
    // A hidden cursor may be anywhere and have any shape, so neither is compared.
    if (want_visible) {
        if (cursor.row != want_at->first || cursor.column != want_at->second) {
            return ::testing::AssertionFailure() << "cursor at " << cursor.row << "," << cursor.column
                                                 << " instead of " << want_at->first << ","
                                                 << want_at->second;
        }
        // The emulator's shapes have no half block, so everything but the underline is expected as
        // a block.
        EmulatorCursorShape want_shape = sample.cursor_shape == CursorShape::underline
                                             ? EmulatorCursorShape::underline
                                             : EmulatorCursorShape::block;
        // libvterm knows DECSCUSR only, not the Linux console's own sequence.
        if (!t.linux_console && cursor.shape != want_shape) {
            return ::testing::AssertionFailure() << "cursor shape";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every byte outside escape sequences is a printable character or BS, the
// one control the renderer moves the cursor with: no cell ever reaches the
// terminal as a control code (a cell sent as BS would also leave the
// emulator's screen different from the cells).
::testing::AssertionResult no_raw_controls(const std::string& bytes, bool utf8) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b) {
            // Only CSI sequences are accepted. A run whose options hold a keypad string or a
            // first-paint question would be turned down here, since those may start with ESC and
            // another character.
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                return ::testing::AssertionFailure() << "ESC not starting a CSI at " << i;
            }
            i += 2;
            // Parameter and intermediate bytes lie in 0x20 to 0x3F; the byte that ends the
            // sequence must lie in 0x40 to 0x7E. Running out of bytes first counts as
            // unterminated.
            while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[i]) <= 0x3F) {
                ++i;
            }
            if (i >= bytes.size() || bytes[i] < 0x40 || bytes[i] > 0x7E) {
                return ::testing::AssertionFailure() << "unterminated CSI at " << i;
            }
            ++i;
            continue;
        }
        char32_t c = byte;
        std::size_t length = 1;
        if (utf8 && byte >= 0xC0) {
            // Two and three bytes are enough for the characters used here, which lie below
            // U+10000. For example E2 95 91 starts with 0x02, becomes 0x95 with the second byte
            // and 0x2551 with the third.
            length = byte >= 0xE0 ? 3 : 2;
            c = byte & (length == 3 ? 0x0F : 0x1F);
            for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
                c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
        } else if (!utf8 && byte >= 0x80) {
            return ::testing::AssertionFailure() << "non-ASCII byte in ASCII mode at " << i;
        }
        // The test is made on the decoded character, not on the byte: 0x80 to 0x9F are ordinary
        // continuation bytes in UTF-8 but control codes as characters.
        if ((c < 0x20 && c != '\b') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            return ::testing::AssertionFailure() << "control character " << static_cast<std::uint32_t>(c) << " at " << i;
        }
        i += length;
    }
    return ::testing::AssertionSuccess();
}

struct ControlSequence {
    bool private_marker = false;  // CSI ? ...
    bool intermediates = false;   // bytes 0x20 to 0x2F before the final
    std::vector<int> parameters;  // empty when none were given
    char final = 0;
};

// Every CSI sequence, in order.
std::vector<ControlSequence> control_sequences(const std::string& bytes) {
    std::vector<ControlSequence> all;
    // Each round looks for the next CSI from where the last one ended. The search itself moves i
    // forward, so the loop header has no step of its own.
    for (std::size_t i = 0; (i = bytes.find("\x1b[", i)) != std::string::npos;) {
        std::size_t j = i + 2;
        ControlSequence sequence;
        sequence.private_marker = j < bytes.size() && bytes[j] == '?';
        j += sequence.private_marker ? 1 : 0;
        // Starts with one zero for the digits to build on, and each semicolon opens the next:
        // "0;30;46" becomes 0, 30, 46. The flag beside it remembers whether anything was there, so
        // that "CSI m" can be told from "CSI 0 m".
        std::vector<int> parameters{0};
        bool empty = true;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
            if (bytes[j] == ';') {
                parameters.push_back(0);
            } else {
                parameters.back() = parameters.back() * 10 + (bytes[j] - '0');
            }
            empty = false;
            ++j;
        }
        while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) {
            sequence.intermediates = true;
            ++j;
        }
        // A sequence cut off before its final byte is left out of the list.
        if (j < bytes.size()) {
            sequence.parameters = empty ? std::vector<int>{} : parameters;
            sequence.final = bytes[j];
            all.push_back(sequence);
        }
        // Goes on from the final byte, or from the end of the bytes if there was none, so the
        // parameters are not scanned a second time.
        i = j;
    }
    return all;
}

// The parameters of every SGR sequence.
std::vector<std::vector<int>> sgr_parameters(const std::string& bytes) {
    std::vector<std::vector<int>> all;
    for (const ControlSequence& sequence : control_sequences(bytes)) {
        // A final m after a question mark or an intermediate byte is some other sequence and says
        // nothing about colours.
        if (sequence.final == 'm' && !sequence.private_marker && !sequence.intermediates) {
            all.push_back(sequence.parameters);
        }
    }
    return all;
}

// Without back-colour erase: every erase (ED, EL, ECH) comes while the
// default colours are in effect (after SGR 0 and before any colour), and
// without ECH there is none at all.
::testing::AssertionResult erases_only_in_default_colours(const std::string& bytes, bool erase_characters) {
    // Starts out false, so an erase sent before any SGR counts as one in colour: the renderer may
    // not rely on the state it finds the terminal in.
    bool default_colours = false;
    for (const ControlSequence& sequence : control_sequences(bytes)) {
        if (sequence.private_marker || sequence.intermediates) {
            continue;
        }
        // Only a bare SGR or a lone 0 counts as the default colours; "0;30;46" resets too but sets
        // colours in the same breath. The ban on ECH is tested before the colours, so without ECH
        // one is reported whatever the colours are.
        if (sequence.final == 'm') {
            default_colours = sequence.parameters.empty() || sequence.parameters == std::vector<int>{0};
        } else if (sequence.final == 'X' && !erase_characters) {
            return ::testing::AssertionFailure() << "ECH sent";
        } else if (std::string_view("JKX").find(sequence.final) != std::string_view::npos && !default_colours) {
            return ::testing::AssertionFailure() << "an erase in colour: CSI " << sequence.final;
        }
    }
    return ::testing::AssertionSuccess();
}

// Attributes that the random changes come back to again and again, so that neighbouring cells and
// successive frames often share one. Attributes drawn evenly from 256 values would seldom do so,
// and shared runs are what erases and saved SGRs depend on.
const std::uint8_t palette[] = {0x31, 0x1F, 0x1E, 0x00, 0x30, 0x70, 0x7F, 0x07, 0x9E, 0x0F, 0xCE, 0x4A};

// One random change of the model.
void change_at_random(SampleFrame& s, std::mt19937& random) {
    // Both ends are included. Everything random comes from the generator passed in, so a fixed
    // seed gives the same run again in the same build, and the step number in a failure message
    // can be returned to.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // One time in five any byte at all, otherwise one from the palette.
    auto attribute = [&]() {
        return pick(0, 4) == 0 ? static_cast<std::uint8_t>(pick(0, 255)) : palette[pick(0, std::size(palette) - 1)];
    };
    // Ten equally likely draws: two for a single cell, two for a run of text, one each for blanks,
    // a scroll, a fill and the cursor, and the remaining two for typing.
    switch (pick(0, 9)) {
        case 0:
        case 1:
            // Any of the 256 codes, those of BS, ESC and DEL among them, so that a cell sent to
            // the terminal raw would be caught.
            s.put(pick(1, 25), pick(1, 80), static_cast<std::uint8_t>(pick(0, 255)), attribute());
            break;
        case 2:
        case 3: {
            int row = pick(1, 25);
            int column = pick(1, 80);
            std::uint8_t a = attribute();
            // The run ends at column 80 at the latest; it does not carry over into the next row.
            for (int n = pick(1, 30); n > 0 && column <= 80; --n) {
                s.put(row, column++, static_cast<std::uint8_t>(pick(32, 126)), a);
            }
            break;
        }
        case 4:
            s.repeat(pick(1, 25), pick(1, 80), pick(1, 80), ' ', attribute());
            break;
        case 5: {
            // Rows 1 to 24 scroll up.
            for (int row = 1; row < 24; ++row) {
                // Going from the top down, a row is copied upwards before it is itself
                // overwritten. Row 25 takes no part, as with a status line that stays while the
                // text above it moves.
                for (int column = 1; column <= 80; ++column) {
                    s.cells[platform::cell_index(row, column)] = s.cells[platform::cell_index(row + 1, column)];
                }
            }
            s.repeat(24, 1, 80, ' ', attribute());
            break;
        }
        case 6:
            // Together with the draw above, one change in sixty refills the whole screen; more
            // would wipe out the mixed content that the other changes build up.
            if (pick(0, 5) == 0) {
                s.fill(attribute());
            }
            break;
        case 7:
            s.cursor_row = pick(1, 25);
            // Includes 81, the place after a full row.
            s.cursor_column = pick(1, 81);
            // Relies on the three shapes having the values 0 to 2; a further shape needs a wider
            // range here.
            s.cursor_shape = static_cast<CursorShape>(pick(0, 2));
            break;
        default:
            // Typing at the cursor.
            if (s.cursor_column <= 80) {
                // Writes at the cursor and moves it on by one, the case the renderer can send as a
                // bare character. At column 81 the row is full and nothing changes until the
                // cursor is moved elsewhere.
                s.put(s.cursor_row, s.cursor_column, static_cast<std::uint8_t>(pick(32, 126)), 0x1F);
                ++s.cursor_column;
            }
            break;
    }
}

// Keypad transmit mode goes with the first paint and again with the paint
// after a stop or resize (the restore turned it off); the restore turns it off.
TEST(TerminalRenderer, KeypadModeIsOnWhilePaintedAndOffInTheRestore) {
    platform::TerminalOptions options;
    options.keypad_on = "\x1b[?1h\x1b=";
    options.keypad_off = "\x1b[?1l\x1b>";
    platform::TerminalRenderer renderer(options);
    SampleFrame title = testing_support::title_screen_frame();
    const std::string first = renderer.render(title.frame());
    EXPECT_NE(first.find(options.keypad_on), std::string::npos);
    EXPECT_EQ(renderer.render(testing_support::main_menu_frame().frame()).find(options.keypad_on),
              std::string::npos);
    // Asked for before the repaint below, in the order of a stop: first the terminal is given
    // back, then all of it is painted again.
    EXPECT_NE(renderer.restore_sequence().find(options.keypad_off), std::string::npos);
    renderer.repaint_all();
    EXPECT_NE(renderer.render(title.frame()).find(options.keypad_on), std::string::npos);
}

// The question for the terminal goes once, ahead of any cursor shape of
// ours, so that the answer is the user's shape.
TEST(TerminalRenderer, FirstPaintQueryGoesOnceBeforeAnyShape) {
    platform::TerminalOptions options;
    // The DECRQSS request for the cursor style: a DCS string ended by ESC and a backslash.
    options.first_paint_query = "\x1bP$q q\x1b\\";
    platform::TerminalRenderer renderer(options);
    SampleFrame title = testing_support::title_screen_frame();
    const std::string first = renderer.render(title.frame());
    const std::size_t query = first.find(options.first_paint_query);
    ASSERT_NE(query, std::string::npos);
    // The question contains " q" itself, so the search for a cursor-shape sequence has to start
    // behind it.
    EXPECT_LT(query, first.find(" q", query + options.first_paint_query.size()));
    renderer.repaint_all();
    EXPECT_EQ(renderer.render(title.frame()).find(options.first_paint_query), std::string::npos);
}

// Sizes, encodings and terminals: rows, columns, UTF-8, back-colour erase
// and ECH (both or neither).
class RendererOnTerminal : public ::testing::TestWithParam<std::tuple<int, int, bool, bool>> {};

TEST_P(RendererOnTerminal, ShowsTheTitleScreenAndTheMenu) {
    auto [rows, columns, utf8, full_erase] = GetParam();
    Terminal t(rows, columns, utf8, false, full_erase);
    SampleFrame title = testing_support::title_screen_frame();
    t.show(title);
    EXPECT_TRUE(shows(t, title));
    // The menu is painted over the title screen, so this second check covers the sending of
    // differences, not just a first paint from a clear screen.
    SampleFrame menu = testing_support::main_menu_frame();
    t.show(menu);
    EXPECT_TRUE(shows(t, menu));
    EXPECT_TRUE(no_raw_controls(t.output, utf8));
    // A line scrolled off would mean that writing in the last row or column had pushed the picture
    // up.
    EXPECT_EQ(t.emulator.lines_scrolled_off(), 0);
    if (!full_erase) {
        EXPECT_TRUE(erases_only_in_default_colours(t.output, false));
    }
}

TEST_P(RendererOnTerminal, FollowsALongRandomSequenceOfChanges) {
    auto [rows, columns, utf8, full_erase] = GetParam();
    Terminal t(rows, columns, utf8, false, full_erase);
    // The same sequence whatever the terminal's erasing.
    std::mt19937 random(20240607u + static_cast<unsigned>(rows * 1000 + columns) + (utf8 ? 1u : 0u));
    SampleFrame s = testing_support::title_screen_frame();
    t.show(s);
    for (int step = 0; step < 2000; ++step) {
        // Up to four changes go into one frame, so the renderer meets differences in unrelated
        // places at once and has to move between them.
        int changes = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < changes; ++i) {
            change_at_random(s, random);
        }
        t.show(s);
        // Stops at the first wrong frame: the emulator keeps its state, so later frames would
        // mostly repeat the same failure.
        ASSERT_TRUE(shows(t, s)) << "after step " << step;
    }
    EXPECT_TRUE(no_raw_controls(t.output, utf8));
    EXPECT_EQ(t.emulator.lines_scrolled_off(), 0);
    if (!full_erase) {
        EXPECT_TRUE(erases_only_in_default_colours(t.output, false));
    }
}

// The sizes include the model's own, larger ones, smaller ones, and ones that are smaller in one
// direction and larger in the other, such as 12x100 and 30x40. Fifteen sizes, with and without the
// erases, through two tests make sixty runs.
std::vector<std::tuple<int, int, bool, bool>> terminals(bool full_erase) {
    const std::tuple<int, int, bool> sizes[] = {
        {25, 80, true}, {25, 80, false}, {43, 132, true}, {43, 132, false}, {20, 60, true}, {20, 60, false},
        {24, 80, true}, {25, 79, true},  {1, 1, true},    {2, 10, true},    {12, 100, true}, {30, 40, false},
        {30, 100, true}, {1, 80, true}, {2, 80, false}};
    std::vector<std::tuple<int, int, bool, bool>> all;
    for (auto [rows, columns, utf8] : sizes) {
        all.emplace_back(rows, columns, utf8, full_erase);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererOnTerminal, ::testing::ValuesIn(terminals(true)));
INSTANTIATE_TEST_SUITE_P(WithoutBackColourErase, RendererOnTerminal, ::testing::ValuesIn(terminals(false)));

TEST(Renderer, LinuxConsoleShowsBrightForegroundsAsBold) {
    // The last argument given turns the Linux console on for the renderer and makes the emulator
    // show bold as bright. The comparison after each step therefore still expects the bright
    // colours, whichever way they were sent.
    Terminal t(25, 80, true, true);
    std::mt19937 random(7);
    SampleFrame s = testing_support::main_menu_frame();
    t.show(s);
    ASSERT_TRUE(shows(t, s));
    for (int step = 0; step < 1500; ++step) {
        change_at_random(s, random);
        std::string bytes = t.show(s);
        ASSERT_TRUE(shows(t, s)) << "after step " << step << ": " << ::testing::PrintToString(bytes);
    }
    // The cells alone would not tell how a bright colour was sent, since the emulator understands
    // 90 to 97 as well; so the sequences are looked at too.
    for (const auto& parameters : sgr_parameters(t.output)) {
        for (int p : parameters) {
            EXPECT_FALSE(p >= 90 && p <= 97) << "bright colours are bold on the Linux console";
        }
    }
}

TEST(Renderer, EveryCodeShowsAsItsGlyph) {
    for (bool utf8 : {true, false}) {
        Terminal t(25, 80, utf8);
        SampleFrame s;
        s.fill(0x07);
        for (int code = 0; code < 256; ++code) {
            // Sixty-four codes to a row, on rows 1, 3, 5 and 7. Code 200 goes to row 1 + 3 * 2 = 7
            // and column 1 + 8 = 9.
            s.put(1 + code / 64 * 2, 1 + code % 64, static_cast<std::uint8_t>(code), 0x1F);
        }
        t.show(s);
        EXPECT_TRUE(shows(t, s)) << "utf8 " << utf8;
        EXPECT_TRUE(no_raw_controls(t.output, utf8));
    }
}

TEST(Renderer, EveryAttributeShowsItsColoursAndBlink) {
    Terminal t(25, 80);
    SampleFrame s;
    s.fill(0x00);
    for (int attribute = 0; attribute < 256; ++attribute) {
        // Sixteen attributes to a row, in every second column: 0x4A goes to row 5, column 21. The
        // cells between keep attribute 0, so each X has to bring its colours with it, and a letter
        // is used because a blank would not show its foreground.
        s.put(1 + attribute / 16, 1 + attribute % 16 * 2, 'X', static_cast<std::uint8_t>(attribute));
    }
    t.show(s);
    EXPECT_TRUE(shows(t, s));
}

// Holds for a terminal with back-colour erase, during the run. Without it the renderer has to send
// a lone SGR 0 before it erases, and the restore sends one as well, so neither belongs in the
// output gathered here.
TEST(Renderer, NeverFallsBackOnTheDefaultColours) {
    Terminal t(25, 80);
    std::mt19937 random(99);
    SampleFrame s = testing_support::title_screen_frame();
    t.show(s);
    for (int step = 0; step < 500; ++step) {
        change_at_random(s, random);
        t.show(s);
    }
    auto all = sgr_parameters(t.output);
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].empty()) << "a bare SGR resets to the default colours";
        for (int p : all[i]) {
            // 39 and 49 are the SGR codes for the default foreground and background.
            EXPECT_NE(p, 39);
            EXPECT_NE(p, 49);
        }
        if (!all[i].empty() && all[i][0] == 0) {
            // A reset only together with both colours.
            EXPECT_GE(all[i].size(), 3u);
        }
    }
}

// The three sequences are expected next to each other: the colours first, because with back-colour
// erase the clear fills the screen with the background in effect. Attribute 0x30 is black on cyan,
// hence 30 and 46.
TEST(Renderer, ClearsOnceToTheMostCommonBackgroundAndTurnsOffAutoWrap) {
    Terminal t(25, 80);
    std::string first = t.show(testing_support::main_menu_frame());
    EXPECT_NE(first.find("\x1b[?7l"), std::string::npos);
    EXPECT_NE(first.find("\x1b[0;30;46m\x1b[H\x1b[2J"), std::string::npos) << "black on cyan";
    SampleFrame typed = testing_support::main_menu_frame();
    // One typed character must go out as a difference; a second clear would make the screen
    // flicker and cost a full paint.
    typed.put(19, 41, '1', 0x1F);
    typed.cursor_column = 42;
    std::string next = t.show(typed);
    EXPECT_EQ(next.find("\x1b[2J"), std::string::npos);
}

TEST(Renderer, AnUnchangedFrameSendsNothing) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    t.show(s);
    // The cursor has not moved or changed shape either; any of that would have to be sent.
    EXPECT_EQ(t.show(s), "");
}

TEST(Renderer, TypingACharacterAtTheEndOfALineSendsOnlyThatCharacter) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    t.show(s);
    std::size_t total = 0;
    const std::string typed = "12345678901234567890123456789012345678";
    for (char c : typed) {
        // The text has the colours the field already has, so no SGR is needed, and the terminal
        // moves its own cursor on after each character, so no move is needed.
        s.put(s.cursor_row, s.cursor_column, static_cast<std::uint8_t>(c), 0x1F);
        ++s.cursor_column;
        total += t.show(s).size();
        ASSERT_TRUE(shows(t, s));
    }
    EXPECT_LE(static_cast<double>(total) / static_cast<double>(typed.size()), 2.0);
    // Exactly one byte a character, 38 for the 38 typed: a single extra move or colour anywhere in
    // the run fails this.
    EXPECT_EQ(total, typed.size());
}

TEST(Renderer, CursorShapeIsSentOnlyWhenItChanges) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    std::string first = t.show(s);
    // Style 3 is the blinking underline and style 1, further down, the blinking block that stands
    // for the half block.
    EXPECT_NE(first.find("\x1b[3 q"), std::string::npos);
    s.cursor_column = 45;
    std::string moved = t.show(s);
    EXPECT_EQ(moved.find(" q"), std::string::npos);
    s.cursor_shape = CursorShape::half_block;
    std::string block = t.show(s);
    EXPECT_NE(block.find("\x1b[1 q"), std::string::npos);
    EXPECT_TRUE(shows(t, s));
    s.cursor_shape = CursorShape::hidden;
    // Hiding is the whole output: no shape goes with it, since there is no visible cursor to give
    // one to.
    EXPECT_EQ(t.show(s), "\x1b[?25l");
}

TEST(Renderer, WritingTheBottomRightCellScrollsNothing) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::title_screen_frame();
    t.show(s);
    s.put(25, 80, 'Z', 0x4E);
    // With the cursor hidden the renderer has no need to move it back after writing, so the
    // terminal's cursor is left wherever the last cell put it.
    s.cursor_shape = CursorShape::hidden;
    t.show(s);
    // With auto-wrap off, the terminal's cursor is still on column 80 after the Z. A renderer that
    // took it to be on 81 would step back one column too few or too many and put the Y in the
    // wrong cell.
    s.put(25, 79, 'Y', 0x4E);
    t.show(s);
    EXPECT_TRUE(shows(t, s));
    EXPECT_EQ(t.emulator.lines_scrolled_off(), 0);
}

TEST(Renderer, ResizeRepaintsEverythingAtTheNewSize) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::title_screen_frame();
    t.show(s);
    // Goes to a smaller size, a larger one and back to the first. The last step shows that the old
    // picture of the screen is not used again just because the size is the same as before.
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{43, 132}, std::pair{25, 80}}) {
        t.resize(rows, columns);
        std::string bytes = t.show(s);
        EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
        EXPECT_TRUE(shows(t, s)) << rows << "x" << columns;
    }
}

TEST(Renderer, ACursorOutsideTheScreenIsHidden) {
    struct Case {
        int row;
        int column;
    };
    // Column 82 is the first one rejected on the right, since 81 is still shown on column 80. The
    // other cases lie just outside the remaining edges, or far outside.
    for (Case c : {Case{0, 1}, Case{26, 1}, Case{1, 0}, Case{1, 82}, Case{-5, -5}, Case{1000, 1000}}) {
        Terminal t(25, 80);
        SampleFrame s = testing_support::main_menu_frame();
        // The cursor is shown once at a proper place first, so that the next frame really has to
        // hide it.
        t.show(s);
        s.cursor_row = c.row;
        s.cursor_column = c.column;
        t.show(s);
        EXPECT_FALSE(t.emulator.cursor().visible) << c.row << "," << c.column;
        // An impossible cursor must not disturb the cells.
        EXPECT_TRUE(testing_support::shows_cells(t.emulator, s.cells));
    }
}

TEST(Renderer, AFullRowShowsTheCursorOnColumn80) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    s.cursor_row = 10;
    s.cursor_column = 81;
    t.show(s);
    EXPECT_TRUE(shows(t, s));
    EXPECT_EQ(t.emulator.cursor().column, 80);
}

TEST(Renderer, RepaintAllRedrawsAScreenSomeoneElseChanged) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    t.show(s);
    // Fed to the emulator directly, so the renderer does not know of it. The frame has not
    // changed, and without repaint_all the next show would have nothing to send.
    t.emulator.feed("\x1b[0m\x1b[2Jgarbage");
    t.renderer.repaint_all();
    t.show(s);
    EXPECT_TRUE(shows(t, s));
}

TEST(Renderer, RestoreGivesTheTerminalBackBelowTheLastScreen) {
    struct Case {
        int rows;
        int columns;
        int prompt_row;
        int scrolled;
    };
    // At 43 rows there is room below the model, so the prompt goes to row 26 and nothing scrolls.
    // At 25 and 20 rows the model reaches the last line, so one line has to scroll in for the
    // prompt.
    for (Case c : {Case{25, 80, 25, 1}, Case{43, 132, 26, 0}, Case{20, 60, 20, 1}}) {
        Terminal t(c.rows, c.columns);
        SampleFrame s = testing_support::main_menu_frame();
        t.show(s);
        std::string restore = t.renderer.restore_sequence();
        t.emulator.feed(restore);
        // Joined to the earlier output because the modes are judged at the end of the run:
        // auto-wrap was turned off by the first paint and has to be on again by now.
        t.output += restore;
        auto modes = testing_support::private_modes(t.output);
        EXPECT_TRUE(modes[7]) << "auto-wrap back on";
        EXPECT_TRUE(modes[25]) << "cursor visible";
        EXPECT_NE(restore.find("\x1b[0m"), std::string::npos);
        // No answer from a terminal was handed to the renderer here, so the shape reset is the
        // default one.
        EXPECT_NE(restore.find("\x1b[0 q"), std::string::npos) << "the user's cursor shape";
        testing_support::EmulatorCursor cursor = t.emulator.cursor();
        EXPECT_EQ(cursor.row, c.prompt_row);
        EXPECT_EQ(cursor.column, 1);
        EXPECT_EQ(t.emulator.lines_scrolled_off(), c.scrolled);
        // The last screen is still there (one row higher when the prompt line scrolled in).
        int selection_row = t.view.terminal_cell(19, 1).value().first;
        // At 20 rows model row 19 is on terminal row 14, since row 6 is at the top; after the one
        // scrolled line it must be found on row 13.
        EXPECT_EQ(t.emulator.row_text_trimmed(selection_row - c.scrolled), std::string(26, ' ') + "Selection is");
        // The prompt's line has the default colours.
        EXPECT_EQ(t.emulator.cell(cursor.row, 1).background, -1);
    }
}

// The user's cursor shape comes back only if ours was ever shown, and then
// as the terminal reported it, or as the terminal's own default where it
// gave no answer; never as terminfo Se's steady block.
TEST(Renderer, RestorePutsBackTheUsersCursorShapeOnlyIfItWasChanged) {
    struct Case {
        const char* what;
        bool linux_console;
        CursorShape shown;                // the one frame's cursor
        std::optional<std::string> reported;  // the terminal's answer
        std::string shape_bytes;          // the restore's cursor-shape sequences
    };
    const Case cases[] = {
        {"never changed", false, CursorShape::hidden, std::nullopt, ""},
        {"never changed, but reported", false, CursorShape::hidden, "\x1b[6 q", ""},
        {"reported as a bar", false, CursorShape::underline, "\x1b[6 q", "\x1b[6 q"},
        {"reported, then a half block", false, CursorShape::half_block, "\x1b[5 q", "\x1b[5 q"},
        {"unknown", false, CursorShape::underline, std::nullopt, "\x1b[0 q"},
        {"Linux console", true, CursorShape::underline, std::nullopt, "\x1b[?0c"},
        {"Linux console, never changed", true, CursorShape::hidden, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        Terminal t(25, 80, true, c.linux_console);
        if (c.reported) {
            // Set before the first frame. The stored answer must not by itself cause a reset: the
            // second case has one but never shows a cursor.
            t.renderer.set_cursor_shape_reset(*c.reported);
        }
        SampleFrame s = testing_support::title_screen_frame();
        s.cursor_shape = c.shown;
        t.show(s);
        std::string shapes;
        const std::string restore = t.renderer.restore_sequence();
        // Picks out the two kinds of shape sequence, DECSCUSR and the Linux console's own, and
        // writes them out again from their parsed parameters. The other parts of the restore are
        // left aside, and a shape sent twice would show up as a longer string.
        for (const ControlSequence& sequence : control_sequences(restore)) {
            if (sequence.final == 'q' || (sequence.final == 'c' && sequence.private_marker)) {
                shapes += sequence.final == 'q' ? "\x1b[" + std::to_string(sequence.parameters.at(0)) + " q"
                                                : "\x1b[?" + std::to_string(sequence.parameters.at(0)) + "c";
            }
        }
        EXPECT_EQ(shapes, c.shape_bytes) << c.what << ": " << ::testing::PrintToString(restore);
        // Where the cursor stayed hidden there is no reset to try out, and the Linux console's
        // sequence would mean nothing to the emulator.
        if (c.shown != CursorShape::hidden && !c.linux_console) {
            // DECSCUSR 0 is libvterm's own default, a block.
            t.emulator.feed(restore);
            // The styles reported in the table are 5 and 6, which are both bars.
            EXPECT_EQ(t.emulator.cursor().shape,
                      c.reported ? EmulatorCursorShape::bar : EmulatorCursorShape::block)
                << c.what;
        }
    }
    // A renderer that has drawn nothing has changed no mode, so it must not move the cursor or
    // scroll a line of the user's screen.
    platform::TerminalRenderer untouched;
    EXPECT_EQ(untouched.restore_sequence(), "") << "nothing drawn, nothing to give back";
}

// The longest keypad string taken, the longest shape reset and the largest
// window still give a restore that the signal handlers hold whole.
TEST(TerminalRenderer, TheLongestRestoreFitsWhatTheHandlersHold) {
    // The size matters because the restore places the cursor by row: 65535 needs five digits. The
    // two ordinary sizes cover a window that just holds the model and one that is a row short.
    for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{65535, 65535}, std::pair{24, 80}}) {
        platform::TerminalOptions options = Terminal::options(rows, columns, true, false, true);
        // Both strings are exactly as long as the limit allows; the letters merely take up room.
        options.keypad_on = std::string(platform::max_keypad_string, 'k');
        options.keypad_off = std::string(platform::max_keypad_string, 'k');
        platform::TerminalRenderer renderer(options);
        renderer.set_cursor_shape_reset(platform::cursor_shape_reset_for(6));
        SampleFrame s = testing_support::title_screen_frame();
        s.cursor_shape = CursorShape::underline;
        (void)renderer.render(s.frame());
        const std::string restore = renderer.restore_sequence();
        EXPECT_NE(restore.find(options.keypad_off), std::string::npos);
        // A longer restore could not be kept whole for a signal handler, so any sequence added to
        // the restore, or a higher keypad limit, has to leave this true.
        EXPECT_LE(restore.size(), platform::max_restore_bytes) << rows << "x" << columns;
        EXPECT_TRUE(renderer.restores_cursor_shape());
        // The last place where the stored reset occurs is also the first place of style 6, so the
        // shape is not sent a second time.
        EXPECT_EQ(restore.rfind(renderer.cursor_shape_reset()), restore.find("\x1b[6 q"));
    }
}

struct HiddenCursorCase {
    int rows;
    int cursor_row;
    bool moves;
    int shown_on;  // the terminal row that then shows the cursor's row
    std::string_view text;  // what the title screen has on that row
};

// Before a wait for a key with the cursor hidden (the key pause) a window of
// a few rows that does not show the cursor's row is moved to show it last.
TEST(TerminalRenderer, AHiddenCursorsRowIsBroughtIntoViewForAWait) {
    constexpr std::string_view description = "This program computes capacitive";
    // More than one row means that the last line is kept for row 25. With 5 rows the other four
    // show rows 8 to 11, so row 11 is on terminal row 4; with 3 rows it is on row 2. With 24 rows
    // the picture starts at row 2, so row 11 is already visible on row 10 and nothing moves.
    const std::vector<HiddenCursorCase> cases{
        {5, 11, true, 4, description},      {5, 25, false, 5, "Press <ENTER>"}, {1, 11, true, 1, description},
        {24, 11, false, 10, description},   {25, 11, false, 11, description},   {3, 11, true, 2, description},
    };
    for (const HiddenCursorCase& c : cases) {
        Terminal t(c.rows, 80, true, false);
        SampleFrame s = testing_support::title_screen_frame();
        s.cursor_shape = CursorShape::hidden;
        s.cursor_row = c.cursor_row;
        // The hidden cursor does not move the window by itself, so a small terminal still shows
        // the bottom of the model after this frame.
        t.show(s);
        const std::string where = std::to_string(c.rows) + " rows, row " + std::to_string(c.cursor_row);
        EXPECT_EQ(t.renderer.bring_hidden_cursor_into_view(s.frame()), c.moves) << where;
        // Rendered directly instead of through show: the expected view follows shown cursors and
        // knows nothing of this move, so the row's text is looked at instead.
        t.emulator.feed(t.renderer.render(s.frame()));
        EXPECT_NE(t.emulator.row_text(c.shown_on).find(c.text), std::string::npos)
            << where << "\n" << t.emulator.row_text(c.shown_on);
        // The second call finds the row in view and reports no move, so a caller that paints when
        // told of one does not do so again.
        EXPECT_FALSE(t.renderer.bring_hidden_cursor_into_view(s.frame())) << where << ": once in view it stays";
    }
}

// Smaller terminals: which rows and columns they show as the cursor moves.

// Every cell tells where it is: its character the row (A to Y), its
// attribute the column.
SampleFrame where_am_i_frame() {
    SampleFrame s;
    for (int row = 1; row <= platform::screen_rows; ++row) {
        for (int column = 1; column <= platform::screen_columns; ++column) {
            // Row 6, column 11 holds an F with attribute 0x0B. The attributes run from 1 to 80, so
            // no two columns share their colours and none of them blinks.
            s.put(row, column, static_cast<std::uint8_t>('A' + row - 1), static_cast<std::uint8_t>(column));
        }
    }
    return s;
}

// The windows at each frame: only a shown cursor moves them, the rows
// window to the lowest place that holds it; the columns window to the
// leftmost, or as little as it must while the cursor stays on its row.
TEST(SmallerTerminal, TheWindowsAreDecidedWhereTheCursorIsShown) {
    // One frame's cursor and the model row and column then expected in the terminal's top left
    // cell. The steps of a case depend on each other, since a hidden cursor, or one moving along
    // its row, leaves the window where the step before put it.
    struct Step {
        int cursor_row;
        int cursor_column;
        bool shown;
        int top;   // model row on terminal row 1
        int left;  // model column on terminal column 1
    };
    struct Case {
        int rows;
        int columns;
        std::vector<Step> steps;
    };
    // At 20x60 the last line holds row 25 and the nineteen above it start at row 6 at the lowest;
    // a cursor on row 3 pulls the start up to 3. Column 70 on a new row needs 70 - 60 + 1 = 11 at
    // the left. Columns 65 and 50 on the same row fit from there, while column 5 moves the left
    // edge to 5. Column 81 counts as 80 and gives 21.
    const Case cases[] = {
        // 80x24: rows 2 to 25, whatever came before; row 1 only while the
        // cursor is shown there. A clear leaves the hidden cursor at the
        // top left and a bell presents it there: nothing moves.
        {24,
         80,
         {{25, 55, true, 2, 1},
          {19, 41, true, 2, 1},
          {1, 1, false, 2, 1},
          {13, 59, true, 2, 1},
          {1, 1, true, 1, 1},
          {5, 5, false, 1, 1},
          {23, 1, true, 2, 1},
          {1, 1, true, 1, 1},
          {25, 81, true, 2, 1},
          {2, 1, true, 2, 1}}},
        {20,
         60,
         {{25, 55, true, 6, 1},
          {10, 70, true, 6, 11},
          {10, 65, true, 6, 11},  // back along the row: the window stays
          {10, 50, true, 6, 11},
          {10, 5, true, 6, 5},
          {3, 81, true, 3, 21},
          {1, 1, false, 3, 21},
          {24, 10, false, 3, 21},
          {21, 30, true, 6, 1},
          {22, 75, true, 6, 16},
          {25, 1, true, 6, 1},
          {1, 61, true, 1, 2},
          {19, 41, true, 6, 1}}},
        // A single row shows the cursor's row, row 25 at first.
        {1, 80, {{19, 41, true, 19, 1}, {25, 1, true, 25, 1}, {3, 1, false, 25, 1}, {1, 1, true, 1, 1}}},
        // Two rows: one row of the window above row 25.
        {2,
         10,
         {{25, 55, true, 24, 46},
          {3, 5, true, 3, 1},
          {3, 12, true, 3, 3},
          {3, 8, true, 3, 3},
          {7, 70, false, 3, 3},
          {25, 1, true, 24, 1}}},
    };
    for (const Case& c : cases) {
        // One terminal for the whole case, so that the window's history carries over from step to
        // step.
        Terminal t(c.rows, c.columns);
        SampleFrame s = where_am_i_frame();
        for (const Step& step : c.steps) {
            s.cursor_row = step.cursor_row;
            s.cursor_column = step.cursor_column;
            s.cursor_shape = step.shown ? CursorShape::underline : CursorShape::hidden;
            t.show(s);
            std::string where = std::to_string(c.rows) + "x" + std::to_string(c.columns) + " cursor " +
                                std::to_string(step.cursor_row) + "," + std::to_string(step.cursor_column) +
                                (step.shown ? " shown" : " hidden");
            ASSERT_TRUE(shows(t, s)) << where;
            // The window is read off the cell itself, so this check does not depend on the
            // expected view being right.
            testing_support::ScreenCell first = t.emulator.cell(1, 1);
            EXPECT_EQ(first.character, static_cast<char32_t>('A' + step.top - 1)) << where;
            EXPECT_EQ(testing_support::pc_colours(first), testing_support::pc_colours(step.left)) << where;
            // Row 25 stays on the last line wherever the window above it stands. At 24 rows with
            // row 1 at the top, the screen shows rows 1 to 23 and then 25. A single-row terminal
            // has no line to spare for that.
            if (c.rows > 1) {
                EXPECT_EQ(t.emulator.cell(c.rows, 1).character, U'Y') << where << ": row 25 at the bottom";
            }
            EXPECT_EQ(t.emulator.cursor().visible, step.shown) << where;
        }
    }
}

TEST(SmallerTerminal, AMovingWindowCostsNoMoreThanAFreshPaint) {
    for (bool full_erase : {true, false}) {
        Terminal t(20, 60, true, false, full_erase);
        SampleFrame s = testing_support::main_menu_frame();
        t.show(s);
        // In 20 rows this moves the top of the window from row 6 to row 2, so nearly every line on
        // the terminal changes at once.
        s.cursor_row = 2;
        std::string moved = t.show(s);
        EXPECT_TRUE(shows(t, s));
        // A renderer with the same options and no history paints the same frame from nothing;
        // updating the old picture must not take more bytes than that.
        platform::TerminalRenderer fresh(Terminal::options(20, 60, true, false, full_erase));
        EXPECT_LE(moved.size(), fresh.render(s.frame()).size()) << "back-colour erase " << full_erase;
    }
}

TEST(SmallerTerminal, AResizeToFewerRowsShowsRow25AndTheCursor) {
    Terminal t(25, 80);
    SampleFrame s = testing_support::main_menu_frame();
    t.show(s);
    t.resize(24, 80);
    // The typed character arrives in the same frame as the first paint at the new size.
    s.put(19, 41, '3', 0x1F);
    s.cursor_column = 42;
    t.show(s);
    EXPECT_TRUE(shows(t, s));
    EXPECT_EQ(t.emulator.cursor().row, 18);
    EXPECT_EQ(t.emulator.cursor().column, 42);
}

// Larger terminals: the model at the top left, and every cell beyond it in
// the terminal's default colours, during the run and after the restore.

TEST(LargerTerminal, CellsBeyondTheModelKeepTheDefaultColoursThroughTheRunAndAfter) {
    // Each size is larger than the model in at least one direction. Those with 12 and 2 rows are
    // shorter but wider, so the moving rows window has to spare the cells on the right as well.
    const std::pair<int, int> sizes[] = {{30, 100}, {43, 132}, {25, 100}, {26, 81}, {12, 100}, {2, 100}};
    for (auto [rows, columns] : sizes) {
        for (bool full_erase : {true, false}) {
            std::string where = std::to_string(rows) + "x" + std::to_string(columns) +
                                (full_erase ? " back-colour erase" : " no back-colour erase");
            Terminal t(rows, columns, true, false, full_erase);
            // Seeded from the size alone, so both kinds of terminal go through the same changes.
            std::mt19937 random(static_cast<unsigned>(rows * 1000 + columns));
            SampleFrame s = testing_support::title_screen_frame();
            t.show(s);
            ASSERT_TRUE(shows(t, s)) << where << ": the title screen";
            s = testing_support::main_menu_frame();
            t.show(s);
            ASSERT_TRUE(shows(t, s)) << where << ": the menu";
            for (int step = 0; step < 300; ++step) {
                change_at_random(s, random);
                t.show(s);
                ASSERT_TRUE(shows(t, s)) << where << ": after step " << step;
                if (step == 150) {
                    // A stop or a resize to the same size: all painted again.
                    t.renderer.repaint_all();
                }
            }
            std::string restore = t.renderer.restore_sequence();
            t.emulator.feed(restore);
            // A restore that scrolls moves the picture up, so the model takes up fewer lines: at
            // 25x100 with one line scrolled off, 24. The lines below that must have the default
            // colours.
            int model_rows = std::min(rows, platform::screen_rows) - t.emulator.lines_scrolled_off();
            EXPECT_TRUE(testing_support::beyond_the_screen_untouched(t.emulator, model_rows))
                << where << ": after the restore";
        }
    }
}

TEST(LargerTerminal, TheMenuIsPaintedWithoutWritingEveryBlank) {
    // With back-colour erase the blanks of a row are erased in colour (ECH),
    // which never reaches past column 80, rather than written one by one.
    Terminal t(43, 132);
    std::string first = t.show(testing_support::main_menu_frame());
    EXPECT_TRUE(shows(t, testing_support::main_menu_frame()));
    // A whole blank row in five bytes instead of eighty. The count stops the erase at column 80,
    // which EL could not do on a terminal 132 columns wide.
    EXPECT_NE(first.find("\x1b[80X"), std::string::npos);
    EXPECT_LE(first.size(), 1500u) << "writing every blank takes 2,620 bytes";
    EXPECT_EQ(first.find("\x1b[K"), std::string::npos) << "EL would colour the cells right of the model";
}

// Terminals without back-colour erase or ECH.

TEST(NoBackColourErase, TheTestTerminalFillsErasedCellsWithTheDefaultColours) {
    // This tests the emulator and not the renderer: the tests for terminals without back-colour
    // erase prove something only if erased cells really lose the pen's background here.
    TerminalEmulator e(5, 10);
    e.set_back_colour_erase(false);
    // The pen is colour 3 on 4. The x is written at 1,1 and the rest of its line erased; four y go
    // to row 2, and ECH takes out the second and third. That leaves 1,1, 2,1 and 2,4 as written
    // cells; -1 stands for a default colour.
    e.feed("\x1b[0;33;44m\x1b[2J\x1b[Hx\x1b[K\x1b[2;1Hyyyy\x1b[2;2H\x1b[2X");
    auto expect_colours = [&](std::pair<int, int> at, int foreground, int background) {
        EXPECT_EQ(e.cell(at.first, at.second).foreground, foreground) << at.first << "," << at.second;
        EXPECT_EQ(e.cell(at.first, at.second).background, background) << at.first << "," << at.second;
    };
    for (auto at : {std::pair{1, 2}, std::pair{2, 2}, std::pair{2, 3}, std::pair{3, 1}, std::pair{5, 10}}) {
        expect_colours(at, -1, -1);
    }
    // Written cells keep the pen's colours, and the pen outlives the erases.
    for (auto at : {std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 4}}) {
        expect_colours(at, 3, 4);
    }
    // A line feed at the bottom scrolls in a line in the default colours.
    e.feed("\x1b[5;1Hw\n");
    // The w has moved up from row 5 to row 4 and kept its colours.
    expect_colours({4, 1}, 3, 4);
    expect_colours({5, 1}, -1, -1);
    e.feed("z");  // a line feed keeps the column
    expect_colours({5, 2}, 3, 4);
    // An erase split over feeds is still one.
    e.feed("\x1b[1");
    // Together the pieces are a move to 1,1 and an erase to the end of the screen, broken once
    // inside the parameters and once right after the bracket. Cell 1,1 held a coloured y until
    // then, so the default colours below can come only from that erase.
    e.feed(";1H\x1b[");
    e.feed("J");
    expect_colours({1, 1}, -1, -1);
}

TEST(NoBackColourErase, WithoutEchAloneTheRendererStillErasesLinesButSendsNoEch) {
    // Sets up the renderer and the emulator by hand, because the Terminal struct turns both kinds
    // of erase off together.
    platform::TerminalOptions options;
    options.erase_characters = false;
    platform::TerminalRenderer renderer(options);
    TerminalEmulator e(25, 80);
    std::mt19937 random(31);
    SampleFrame s = testing_support::title_screen_frame();
    std::string output = renderer.render(s.frame());
    e.feed(output);
    for (int step = 0; step < 1500; ++step) {
        change_at_random(s, random);
        std::string bytes = renderer.render(s.frame());
        e.feed(bytes);
        output += bytes;
        ASSERT_TRUE(testing_support::shows_cells(e, s.cells)) << "after step " << step;
    }
    // Keeps the test from passing for the wrong reason: a renderer that had given up erasing
    // altogether would send no ECH either.
    bool line_erased = false;
    for (const ControlSequence& sequence : control_sequences(output)) {
        EXPECT_NE(sequence.final, 'X');
        line_erased = line_erased || sequence.final == 'K';
    }
    EXPECT_TRUE(line_erased);
}

TEST(NoBackColourErase, TheFirstPaintClearsInTheDefaultColoursAndWritesEveryCell) {
    Terminal t(43, 132, true, false, false);
    SampleFrame menu = testing_support::main_menu_frame();
    std::string first = t.show(menu);
    // The reset comes before the clear, the opposite of the coloured clear that a terminal with
    // back-colour erase gets. The cleared cells hold no background to build on here, so the blanks
    // of the model have to be written.
    EXPECT_NE(first.find("\x1b[0m\x1b[H\x1b[2J"), std::string::npos);
    EXPECT_TRUE(shows(t, menu));
    EXPECT_EQ(t.emulator.cell(30, 100).background, -1) << "outside the model: the default colours";
    EXPECT_TRUE(erases_only_in_default_colours(first, false));
}

// Backspace and the cursor.

TEST(Renderer, BackspaceAtTheEndOfALineSendsBackspaceSpaceBackspace) {
    for (bool full_erase : {true, false}) {
        Terminal t(25, 80, true, false, full_erase);
        SampleFrame s = testing_support::main_menu_frame();
        s.text(19, 41, "12345", 0x1F);
        // Five digits from column 41 on end at 45, so the cursor stands on 46.
        s.cursor_column = 46;
        t.show(s);
        for (int i = 0; i < 5; ++i) {
            --s.cursor_column;
            s.put(19, s.cursor_column, ' ', 0x1F);
            std::string bytes = t.show(s);
            // From column 46: BS goes to 45, the blank wipes the digit and moves the cursor on to
            // 46, and the second BS brings it back to 45. There is no room for an SGR, so the
            // renderer must remember the colours from the frame before.
            EXPECT_EQ(bytes, "\b \b");
            ASSERT_TRUE(shows(t, s));
        }
    }
}

// A move left along the row: BS while it is shorter than CUB; nothing else
// changes, so the move is all that is sent.
TEST(Renderer, AMoveLeftAlongTheRowIsTheShortestOfBsAndCub) {
    struct Case {
        int from_column;
        int to_column;
        std::string bytes;
    };
    // Three columns cost three BS against the four bytes of "CSI 3 D". At four columns both take
    // four bytes and CUB is chosen; at ten it is five bytes against ten.
    const Case cases[] = {
        {46, 45, "\b"},       {46, 44, "\b\b"},     {46, 43, "\b\b\b"},
        {46, 42, "\x1b[4D"},  {46, 36, "\x1b[10D"}, {2, 1, "\b"},
        {80, 79, "\b"},       {4, 1, "\b\b\b"},
    };
    for (const Case& c : cases) {
        Terminal t(25, 80);
        SampleFrame s = testing_support::main_menu_frame();
        s.cursor_row = 19;
        s.cursor_column = c.from_column;
        t.show(s);
        s.cursor_column = c.to_column;
        EXPECT_EQ(t.show(s), c.bytes) << c.from_column << " to " << c.to_column;
        ASSERT_TRUE(shows(t, s));
    }
}

TEST(Renderer, TheCursorIsHiddenWhileTextIsWrittenAwayFromIt) {
    struct Case {
        const char* what;
        int changed_from;  // columns of row 19 that change
        int changed_to;
        int cursor_column_after;
    };
    // Each case starts with the cursor shown on column 45 of row 19. In all of them the terminal's
    // cursor has to travel to the changed cells and then to its new place, which would be seen as
    // a flicker. Plain typing, and a backspace at the end of the line, are left out because they
    // go without hiding.
    const Case cases[] = {
        {"delete in the middle", 45, 47, 45},
        {"backspace in the middle", 44, 47, 44},
        {"a cell two columns back", 43, 43, 45},
        {"a jump of two columns", 44, 44, 43},
    };
    for (const Case& c : cases) {
        Terminal t(25, 80);
        SampleFrame s = testing_support::main_menu_frame();
        s.text(19, 41, "123456", 0x1F);
        s.cursor_column = 45;
        t.show(s);
        for (int column = c.changed_from; column <= c.changed_to; ++column) {
            s.put(19, column, 'x', 0x1F);
        }
        s.cursor_column = c.cursor_column_after;
        std::string bytes = t.show(s);
        // The position must be 0: hiding the cursor after the first move would be too late.
        EXPECT_EQ(bytes.find("\x1b[?25l"), 0u) << c.what << ": " << ::testing::PrintToString(bytes);
        EXPECT_TRUE(shows(t, s)) << c.what;
    }
}

// Upper limits for a whole first paint with the default options. A change to the renderer that
// still draws correctly but wastes bytes is noticed here.
TEST(Renderer, FirstPaintsStayWithinTheirByteBudgets) {
    platform::TerminalRenderer title_renderer;
    EXPECT_LE(title_renderer.render(testing_support::title_screen_frame().frame()).size(), 1600u);
    platform::TerminalRenderer menu_renderer;
    EXPECT_LE(menu_renderer.render(testing_support::main_menu_frame().frame()).size(), 1100u);
}

TEST(TerminalDisplay, EachPresentIsOneWrite) {
    int fds[2];
    // A SOCK_SEQPACKET socket keeps the bounds of each write, so one recv returns exactly what one
    // write sent; a stream would run several writes together.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    platform::TerminalDisplay display(fds[0], platform::TerminalOptions{});
    // Gets the same frames in the same order as the display. What is sent depends on the frames
    // before, so skipping one here would make the bytes differ.
    platform::TerminalRenderer reference;
    std::vector<SampleFrame> frames = {testing_support::title_screen_frame(), testing_support::main_menu_frame()};
    // The third frame is a copy of the menu with one digit typed, so that a small update is
    // checked as well as two large ones.
    frames.push_back(frames.back());
    frames.back().put(19, 41, '2', 0x1F);
    frames.back().cursor_column = 42;
    for (const SampleFrame& s : frames) {
        display.present(s.frame());
        std::string expected = reference.render(s.frame());
        // Must be larger than any paint: the part of a packet that does not fit the buffer is
        // lost.
        std::string packet(65536, '\0');
        // MSG_DONTWAIT makes a missing write a failure instead of a test that hangs.
        ssize_t n = recv(fds[1], packet.data(), packet.size(), MSG_DONTWAIT);
        ASSERT_GT(n, 0);
        packet.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(packet, expected);
        char more;
        EXPECT_LT(recv(fds[1], &more, 1, MSG_DONTWAIT), 0) << "a second write for one present";
    }
    display.bell();
    // Larger than the one byte expected, so that a longer write would show in the count.
    char bell[4];
    EXPECT_EQ(recv(fds[1], bell, sizeof bell, MSG_DONTWAIT), 1);
    EXPECT_EQ(bell[0], '\a');
    close(fds[0]);
    close(fds[1]);
}

// Painted again after a resize, the display reads the frame's cells where
// they are, the model's own: the whole last frame, from a clear.
TEST(TerminalDisplay, RenderAgainPaintsTheLastFrameWhole) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    platform::TerminalDisplay display(fds[0], platform::TerminalOptions{});
    EXPECT_FALSE(display.render_again()) << "nothing before the first frame";
    // Kept in a variable for the length of the test: the display reads the cells from here again
    // later, so a temporary would be gone by then.
    const SampleFrame menu = testing_support::main_menu_frame();
    display.present(menu.frame());
    std::string packet(65536, '\0');
    // Takes the first paint out of the socket, so that the next packet read is the repaint.
    ASSERT_GT(recv(fds[1], packet.data(), packet.size(), MSG_DONTWAIT), 0);

    platform::TerminalRenderer reference;
    // Brings the reference to the state the display is in, one frame painted, before both are told
    // to paint it all again.
    reference.render(menu.frame());
    reference.repaint_all();
    (void)display.render_again();
    // render_again makes the bytes ready, and this call sends them; a result that tests true
    // counts as a failure.
    ASSERT_FALSE(display.write());
    packet.assign(65536, '\0');
    const ssize_t n = recv(fds[1], packet.data(), packet.size(), MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    packet.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(packet, reference.render(menu.frame()));
    close(fds[0]);
    close(fds[1]);
}

// Code page 437.

TEST(Cp437, SpotChecks) {
    struct Case {
        int code;
        char32_t unicode;
    };
    // The double-line box, shades and letters, and also codes below 32, which have graphic forms
    // here: 13 is a note and 27 an arrow. Code 0 shows as a plain space, while 255 has the
    // no-break space.
    const Case cases[] = {{186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {200, U'\u255A'},
                          {201, U'\u2554'}, {205, U'\u2550'}, {234, U'\u03A9'}, {1, U'\u263A'},
                          {127, U'\u2302'}, {0, U' '},       {255, U'\u00A0'}, {32, U' '},
                          {65, U'A'},       {7, U'\u2022'},  {13, U'\u266A'},  {27, U'\u2190'},
                          {128, U'\u00C7'}, {176, U'\u2591'}, {219, U'\u2588'}, {227, U'\u03C0'},
                          {254, U'\u25A0'}};
    for (Case c : cases) {
        EXPECT_EQ(platform::cp437_unicode[static_cast<std::size_t>(c.code)], c.unicode) << c.code;
    }
}

TEST(Cp437, EveryCodeComesBackFromItsCharacter) {
    // The graphic forms of the control codes come back as the codes too.
    for (int code = 1; code < 256; ++code) {
        // Code 0 is left out because it shares the space with code 32, and a character can come
        // back as one code only.
        EXPECT_EQ(platform::cp437_from_unicode(platform::cp437_unicode[static_cast<std::size_t>(code)]), code);
    }
    // Unicode has the ohm sign besides the Greek capital omega that the table gives for 234; both
    // lead to the same code.
    EXPECT_EQ(platform::cp437_from_unicode(U'\u2126'), 234) << "the ohm sign";
    EXPECT_EQ(platform::cp437_from_unicode(U'\u20AC'), std::nullopt) << "the euro sign is not in the code page";
    EXPECT_EQ(platform::cp437_from_unicode(U'a'), 'a');
}

TEST(Cp437, AsciiStandIns) {
    struct Case {
        int code;
        char stand_in;
    };
    // Corners and crossings, single or double, all become a plus; double horizontal lines become
    // an equals sign and single ones a minus. A letter with an accent falls back on its base
    // letter, as 130 does on e.
    const Case cases[] = {{201, '+'}, {187, '+'}, {200, '+'}, {188, '+'}, {218, '+'}, {197, '+'},
                          {205, '='}, {196, '-'}, {186, '|'}, {179, '|'}, {234, 'O'}, {65, 'A'},
                          {32, ' '},  {0, ' '},   {255, ' '}, {130, 'e'}};
    for (Case c : cases) {
        EXPECT_EQ(platform::cp437_ascii_stand_in(static_cast<std::uint8_t>(c.code)), c.stand_in) << c.code;
    }
    // Goes through all the codes, since in ASCII mode any cell may hold any of them: none may turn
    // into a control code or a byte above 126, and printable ASCII has to stand for itself.
    for (int code = 0; code < 256; ++code) {
        char stand_in = platform::cp437_ascii_stand_in(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(stand_in >= 32 && stand_in <= 126) << code;
        if (code >= 32 && code <= 126) {
            EXPECT_EQ(stand_in, code);
        }
    }
}

}  // namespace
