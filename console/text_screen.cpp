/*
 * Applies text and control codes to a grid of character cells with a cursor, and hands the grid to
 * a display on a flush. put_chars brings the cursor onto the grid, sends runs of glyphs to
 * write_glyphs and carries out control codes through the cursor methods, line_end and clear.
 * Clearing is deferred: clear notes the colour, and grid() blanks the cells when they are next
 * asked for, so cell access has to go through grid(). Rows 1 to 24 scroll; row 25 is left out of
 * that, for the function-key line.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "console/code_runs.h"
#include "console/redirected_text.h"

namespace console {

namespace {

using platform::cell_index;
using platform::screen_columns;

constexpr int tab_width = 8;

enum class Control : std::uint8_t { glyph, bell, tab, line_end, home, clear, right, left, up, down };

using ControlEntry = CodeEntry<Control>;

// The codes that act instead of being written; every other code is a glyph.
constexpr std::array control_entries{
    ControlEntry{7, Control::bell},   ControlEntry{9, Control::tab},    ControlEntry{10, Control::line_end},
    ControlEntry{11, Control::home},  ControlEntry{12, Control::clear}, ControlEntry{13, Control::line_end},
    ControlEntry{28, Control::right}, ControlEntry{29, Control::left},  ControlEntry{30, Control::up},
    ControlEntry{31, Control::down},
};

constexpr std::array<Control, 256> control_table = make_code_table(control_entries);
// put_chars skips this table for a text without control codes, so a higher code marked here would
// act in some texts and be drawn as a glyph in others.
static_assert(marks_only_control_codes(control_table));

// Row 25 while the function-key line is shown: slot k starts at column 8k - 7.
constexpr std::array<std::string_view, 10> key_slot_labels{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr int key_slot_width = 8;

std::uint8_t code_at(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

// Blanks rows first to last: one row is filled and copied to the others,
// which is much faster than filling cell by cell (text_screen_bench).
void fill_blank_rows(platform::CellGrid& cells, int first, int last, std::uint8_t attribute) {
    Cell* start = &cells[cell_index(first, 1)];
    const Cell blank{' ', attribute};
    for (int column = 0; column < screen_columns; ++column) {
        start[column] = blank;
    }
    for (int row = first + 1; row <= last; ++row) {
        std::memcpy(&cells[cell_index(row, 1)], start, sizeof(Cell) * screen_columns);
    }
}

}  // namespace

// ---- The cells ----------------------------------------------------------------

platform::CellGrid& ScreenCells::grid() {
    // The flag stays set until someone needs the cells, so several clears in a row cost one fill,
    // in the colour of the last.
    if (clear_pending_) {
        clear_pending_ = false;
        fill_blank_rows(screen_.cells, top_row, key_line_row, clear_attribute_);
    }
    return screen_.cells;
}

const TextScreen& ScreenCells::settled() {
    // Called for its effect alone: it writes a pending clear into the cells before the model is
    // read.
    grid();
    return screen_;
}

Cell* ScreenCells::row_start(int row) { return &grid()[cell_index(row, 1)]; }

void ScreenCells::blank_rows(int first, int last) { fill_blank_rows(grid(), first, last, screen_.attribute); }

void ScreenCells::clear() {
    clear_pending_ = true;
    // Kept apart from the current attribute, which may change before the cells are filled.
    clear_attribute_ = screen_.attribute;
    if (screen_.key_line_shown) {
        // Drawing reaches the cells through grid(), so with the key line shown the clear is
        // carried out here at once, before the labels are written; filled later, it would wipe
        // them.
        draw_key_line(true);
    }
    screen_.row = top_row;
    screen_.column = 1;
}

void ScreenCells::draw_key_line(bool shown) {
    blank_rows(key_line_row, key_line_row);
    if (!shown) {
        return;
    }
    Cell* start = row_start(key_line_row);
    for (std::size_t slot = 0; slot < key_slot_labels.size(); ++slot) {
        // Slot 9, for example, starts 72 cells in, at column 73, and its label \"10\" takes
        // columns 73 and 74.
        Cell* cell = start + slot * key_slot_width;
        for (char digit : key_slot_labels[slot]) {
            *cell++ = Cell{static_cast<std::uint8_t>(digit), screen_.attribute};
        }
    }
}

// Guards the cell writes against a cursor that was set from outside.
void ScreenCells::keep_cursor_on_grid() {
    screen_.row = std::clamp(screen_.row, top_row, key_line_row);
    screen_.column = std::clamp(screen_.column, 1, full_row_column);
}

void ScreenCells::line_end() {
    screen_.column = 1;
    // A line end on row 25 continues from row 24, so it scrolls the rows above and leaves the key
    // line as it is.
    if (screen_.row >= key_line_row) {
        screen_.row = scroll_bottom_row;
    }
    if (screen_.row < scroll_bottom_row) {
        ++screen_.row;
        return;
    }
    Cell* top = row_start(top_row);
    // Rows 2 to 24 move up by one; the start of row 25 is only the end mark. Copying forwards is
    // right for this overlap, as the target lies before the source.
    std::copy(row_start(top_row + 1), row_start(key_line_row), top);
    blank_rows(scroll_bottom_row, scroll_bottom_row);
}

// Writes glyphs only: each stretch that fits on the row is one block, and
// the cursor moves once per stretch.
void ScreenCells::write_glyphs(std::string_view glyphs) {
    while (!glyphs.empty()) {
        // The wrap waits for the next glyph: a text that ends in column 80 leaves the cursor at 81
        // and does not scroll. Five glyphs from column 79 put two on this row, then three on the
        // next, ending at column 4.
        if (screen_.column == full_row_column) {
            line_end();
        }
        // At least 1 after the wrap above, so each pass makes progress; this relies on a column
        // from 1 to 81.
        const auto room = static_cast<std::size_t>(full_row_column - screen_.column);
        const std::size_t count = std::min(glyphs.size(), room);
        Cell* out = &grid()[cell_index(screen_.row, screen_.column)];
        const std::uint8_t attribute = screen_.attribute;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = Cell{code_at(glyphs, i), attribute};
        }
        screen_.column += static_cast<int>(count);
        glyphs.remove_prefix(count);
    }
}

void ScreenCells::tab() {
    constexpr std::string_view spaces = "        ";
    // At column 81 this is 8: the first space wraps, and seven more follow.
    const int to_next_stop = tab_width - (screen_.column - 1) % tab_width;
    // The spaces are written, not skipped, so they overwrite what was there: from column 10 seven
    // of them lead to column 17.
    write_glyphs(spaces.substr(0, static_cast<std::size_t>(to_next_stop)));
}

void ScreenCells::cursor_right() {
    if (screen_.column < last_column) {
        ++screen_.column;
    } else if (screen_.row < scroll_bottom_row) {
        ++screen_.row;
        screen_.column = 1;
    }
}

void ScreenCells::cursor_left() {
    if (screen_.column > 1) {
        // Row 25 is excluded, so the cursor cannot leave the key line through its left edge.
        --screen_.column;
    } else if (screen_.row > top_row && screen_.row <= scroll_bottom_row) {
        --screen_.row;
        screen_.column = last_column;
    }
}

void ScreenCells::cursor_up() {
    // From row 25 the cursor does not move up either; only rows 2 to 24 qualify.
    if (screen_.row > top_row && screen_.row <= scroll_bottom_row) {
        --screen_.row;
    }
}

void ScreenCells::cursor_down() {
    if (screen_.row < scroll_bottom_row) {
        ++screen_.row;
    }
}

// ---- As an output -----------------------------------------------------------------

void ScreenCells::put_chars(std::string_view codes) {
    // Once is enough for the whole text, as the steps below keep the cursor within the grid
    // themselves.
    keep_cursor_on_grid();
    // Most often glyphs alone: the echo of a line, a prompt, a message.
    if (!holds_control_code(codes)) {
        write_glyphs(codes);
        return;
    }
    for_each_run(codes, control_table, [this](std::string_view glyphs) { write_glyphs(glyphs); },
                 [this](Control action, std::string_view) {
                     switch (action) {
                         case Control::glyph:
                             break;
                         case Control::bell:
                             bell();
                             break;
                         case Control::tab:
                             tab();
                             break;
                         case Control::line_end:
                             line_end();
                             break;
                         case Control::home:
                             screen_.row = top_row;
                             screen_.column = 1;
                             break;
                         case Control::clear:
                             clear();
                             break;
                         case Control::right:
                             cursor_right();
                             break;
                         case Control::left:
                             cursor_left();
                             break;
                         case Control::up:
                             cursor_up();
                             break;
                         case Control::down:
                             cursor_down();
                             break;
                     }
                 });
}

void ScreenCells::new_line() {
    keep_cursor_on_grid();
    line_end();
}

void ScreenCells::print_item(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // In column 1 a text that is too long stays where it is, since a fresh row would give it no
    // more room; it wraps as it is written.
    if (screen_.column > 1 && !fits_on_row(text.size(), screen_.column)) {
        new_line();
    }
    put_chars(text);
}

void ScreenCells::bell() {
    // Shows what was written before the bell code first, so that sound and screen keep their
    // order.
    flush();
    if (display_ != nullptr) {
        display_->bell();
    }
}

void ScreenCells::end_typed_line(std::string_view /*line*/) { new_line(); }

// On the screen a CR LF pair is one line end, so that the key pause sits
// one empty row below the report rather than two.
void ScreenCells::write_standard_output(std::string_view text) {
    for (;;) {
        const std::size_t end = text.find(stream_line_end);
        // Without a further pair, end is npos and substr gives the whole rest. \"A\", CR LF, \"B\"
        // becomes A, one line end, B; passed on as codes, 13 and 10 would each end a line.
        put_chars(text.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        new_line();
        text.remove_prefix(end + stream_line_end.size());
    }
}

bool ScreenCells::take_recorded(const Screen& /*screen*/) { return false; }

void ScreenCells::flush() {
    if (display_ != nullptr) {
        // Going through grid() matters here: a clear still pending would otherwise leave the old
        // cells on the display. The column may be 81 after a full row.
        display_->present(platform::Frame{&grid(), screen_.row, screen_.column, screen_.cursor_shape});
    }
}

}  // namespace console
