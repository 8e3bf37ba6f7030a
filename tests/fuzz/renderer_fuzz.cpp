// The terminal renderer against a real terminal emulator: arbitrary frames,
// cursor moves and shapes, and resizes, in UTF-8 and ASCII, as the Linux
// console, and on terminals without back-colour erase and ECH. After every
// render the emulator must show exactly the model's cells, colours and
// cursor as a terminal of its size shows them, the cells beyond the model
// the default colours, and nothing may have scrolled; after the restore the
// cells beyond the model must still have them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/terminal_renderer.h"
#include "support/terminal_emulator.h"

namespace {

struct Size {
    int rows;
    int columns;
};

constexpr Size sizes[] = {{25, 80}, {24, 80}, {20, 60}, {43, 132}, {26, 81}, {1, 1},
                          {2, 10},  {12, 40}, {30, 100}, {2, 100}};
constexpr std::size_t size_count = sizeof sizes / sizeof sizes[0];

char32_t expected_character(std::uint8_t code, bool utf8) {
    if (!utf8) {
        return static_cast<char32_t>(platform::cp437_ascii_stand_in(code));
    }
    return code == 0 ? U' ' : platform::cp437_unicode[code];
}

struct Terminal {
    platform::TerminalRenderer renderer;
    testing_support::TerminalEmulator emulator;
    testing_support::ExpectedView view;
    bool utf8;
    bool linux_console;
    bool shape_shown = false;  // a frame showed the cursor: ours went out

    Terminal(Size size, bool utf8_glyphs, bool linux, bool full_erase)
        : renderer(options(size, utf8_glyphs, linux, full_erase)),
          emulator(size.rows, size.columns, utf8_glyphs),
          view(size.rows, size.columns),
          utf8(utf8_glyphs),
          linux_console(linux) {
        emulator.set_bold_is_bright(linux);
        emulator.set_back_colour_erase(full_erase);
    }

    static platform::TerminalOptions options(Size size, bool utf8, bool linux, bool full_erase) {
        platform::TerminalOptions o;
        o.rows = size.rows;
        o.columns = size.columns;
        o.utf8 = utf8;
        o.linux_console = linux;
        o.back_colour_erase = full_erase;
        o.erase_characters = full_erase;
        return o;
    }

    void show(const platform::Frame& frame) {
        view.follow(frame.cursor_row, frame.cursor_column, frame.cursor_shape != platform::CursorShape::hidden);
        emulator.feed(renderer.render(frame));
    }
};

void check_shows(Terminal& t, const platform::Frame& frame, int scrolled_before) {
    const testing_support::TerminalEmulator& e = t.emulator;
    for (int row = 1; row <= e.rows(); ++row) {
        for (int column = 1; column <= e.columns(); ++column) {
            const testing_support::ScreenCell cell = e.cell(row, column);
            const auto shown = t.view.model_cell(row, column);
            if (!shown) {
                fuzzing::require(cell.character == U' ', "the terminal shows something outside the model");
                fuzzing::require(cell.foreground == -1 && cell.background == -1 && !cell.blink && !cell.reverse,
                                 "a cell outside the model lost the terminal's default colours");
                continue;
            }
            const platform::Cell want = (*frame.cells)[platform::cell_index(shown->first, shown->second)];
            fuzzing::require(cell.character == expected_character(want.character, t.utf8),
                             "the terminal shows another character than the model");
            const auto colours = testing_support::pc_colours(cell);
            if (!colours || !(*colours == testing_support::pc_colours(want.attribute))) {
                std::fprintf(stderr, "at %d,%d: attribute 0x%02X shown as fg %d bg %d blink %d bold %d\n",
                             row, column, want.attribute, cell.foreground, cell.background, cell.blink,
                             cell.bold);
                fuzzing::finding("the terminal shows other colours than the model");
            }
        }
    }
    fuzzing::require(e.lines_scrolled_off() == scrolled_before, "the terminal scrolled");
    const testing_support::EmulatorCursor cursor = e.cursor();
    const int want_column = std::min(frame.cursor_column, platform::screen_columns);
    const auto want_at = t.view.terminal_cell(frame.cursor_row, want_column);
    const bool want_visible = frame.cursor_shape != platform::CursorShape::hidden && want_at.has_value();
    fuzzing::require(cursor.visible == want_visible, "the cursor's visibility differs from the model");
    t.shape_shown = t.shape_shown || want_visible;
    if (want_visible) {
        fuzzing::require(cursor.row == want_at->first && cursor.column == want_at->second,
                         "the terminal cursor stands elsewhere than the model's");
        if (!t.linux_console) {  // libvterm knows DECSCUSR only
            const auto want_shape = frame.cursor_shape == platform::CursorShape::underline
                                        ? testing_support::EmulatorCursorShape::underline
                                        : testing_support::EmulatorCursorShape::block;
            fuzzing::require(cursor.shape == want_shape, "the cursor shape differs from the model's");
        }
    }
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t setup = in.next();
    Terminal t(sizes[(setup >> 3) % size_count], (setup & 1) == 0, (setup & 2) != 0, (setup & 4) == 0);

    platform::CellGrid cells{};
    platform::Frame frame{&cells, 1, 1, platform::CursorShape::hidden};
    int renders = 0;
    int scrolled = 0;
    while (!in.done() && renders < 64) {
        const std::uint8_t op = in.next();
        switch (op % 6) {
            case 0: {  // one cell
                const std::size_t index = (std::size_t{in.next()} << 8 | in.next()) % cells.size();
                cells[index] = platform::Cell{in.next(), in.next()};
                break;
            }
            case 1: {  // a run of one cell, as text and clears write
                const std::size_t start = (std::size_t{in.next()} << 8 | in.next()) % cells.size();
                const std::size_t length = std::min<std::size_t>(in.next(), cells.size() - start);
                const platform::Cell cell{in.next(), in.next()};
                std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(start), length, cell);
                break;
            }
            case 2:  // the cursor, on any cell or past the end of a row
                frame.cursor_row = in.next() % platform::screen_rows + 1;
                frame.cursor_column = in.next() % (platform::screen_columns + 1) + 1;
                frame.cursor_shape = static_cast<platform::CursorShape>(in.next() % 3);
                break;
            case 3: {  // the terminal changes size
                const Size next = sizes[in.next() % size_count];
                t.renderer.resize(next.rows, next.columns);
                t.emulator.resize(next.rows, next.columns);
                t.view = testing_support::ExpectedView(next.rows, next.columns);
                // An emulator pushes rows off the top when it shrinks; only
                // scrolling caused by what the renderer sends counts.
                scrolled = t.emulator.lines_scrolled_off();
                break;
            }
            case 4:  // the screen scrolls: every row up by one
                std::copy(cells.begin() + platform::screen_columns, cells.end() - platform::screen_columns,
                          cells.begin());
                break;
            default: {
                t.show(frame);
                ++renders;
                check_shows(t, frame, scrolled);
                break;
            }
        }
    }
    t.show(frame);
    check_shows(t, frame, scrolled);

    // The restore leaves the cells beyond the model (below and to the
    // right of what the last screen left) in the default colours, and sends
    // a cursor shape back only if ours was ever shown.
    const std::string restore = t.renderer.restore_sequence();
    const int scrolled_before_restore = t.emulator.lines_scrolled_off();
    t.emulator.feed(restore);
    const int model_rows = std::min(t.emulator.rows(), platform::screen_rows) -
                           (t.emulator.lines_scrolled_off() - scrolled_before_restore);
    fuzzing::require(static_cast<bool>(testing_support::beyond_the_screen_untouched(t.emulator, model_rows)),
                     "the restore left a cell beyond the model coloured");
    const std::string shape_reset = t.linux_console ? "\x1b[?0c" : "\x1b[0 q";
    fuzzing::require((restore.find(shape_reset) != std::string::npos) == t.shape_shown,
                     "the restore's cursor shape does not follow whether ours was shown");
    return 0;
}
