#include "platform/terminal_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminal_sequences.h"

namespace platform {
namespace {

using namespace sequences;

// PC colour number to ANSI colour number.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int blink_bit = 0x80;

// Beyond this many changed cells a clear and full paint may be shorter
// than the difference, so both are tried.
constexpr int repaint_candidate_cells = 400;

std::size_t decimal_digits(int n) {
    std::size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

void append_number(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) {
        out.push_back(digits[--length]);
    }
}

// CSI n <final>, leaving out the parameter when it is the default 1.
void append_csi(std::string& out, int n, char final) {
    out += csi;
    if (n != 1) {
        append_number(out, n);
    }
    out.push_back(final);
}

std::size_t csi_length(int n) { return 3 + (n != 1 ? decimal_digits(n) : 0); }

void append_cup(std::string& out, int row, int column) {
    out += csi;
    if (row != 1) {
        append_number(out, row);
    }
    if (column != 1) {
        out.push_back(';');
        append_number(out, column);
    }
    out.push_back(cursor_position);
}

std::size_t cup_length(int row, int column) {
    return 3 + (row != 1 ? decimal_digits(row) : 0) + (column != 1 ? 1 + decimal_digits(column) : 0);
}

// Code 0 shows as a blank, so it is drawn as one.
Cell shown_form(Cell cell) {
    if (cell.character == 0) {
        cell.character = ' ';
    }
    return cell;
}

Cell blank_of(int attribute) { return Cell{' ', static_cast<std::uint8_t>(attribute & ~blink_bit)}; }

// A cell in the terminal's default colours, as an erase leaves it without
// back-colour erase. No frame cell is ever this (code 0 shows as a blank).
constexpr Cell default_blank{0, 0};

// On a terminal of fewer than 25 rows: the rows the window moves over and
// how many it shows, rows 1 to 24 above row 25, or all 25 in a single row.
int window_span(int rows) { return rows == 1 ? screen_rows : screen_rows - 1; }

int window_height(int rows) { return rows == 1 ? 1 : rows - 1; }

// The model row on the window's first row when it stands lowest.
int lowest_top(int rows) { return window_span(rows) - window_height(rows) + 1; }

}  // namespace

TerminalRenderer::TerminalRenderer(const TerminalOptions& options) : options_(options) {
    options_.rows = std::max(1, options_.rows);
    options_.columns = std::max(1, options_.columns);
    for (int code = 0; code < 256; ++code) {
        auto index = static_cast<std::size_t>(code);
        glyphs_[index] = options_.utf8 ? utf8_bytes(cp437_unicode[index])
                                       : Glyph{{cp437_ascii_stand_in(static_cast<std::uint8_t>(code))}, 1};
    }
    reset_view();
}

int TerminalRenderer::visible_rows() const { return std::min(screen_rows, options_.rows); }

int TerminalRenderer::visible_columns() const { return std::min(screen_columns, options_.columns); }

// Cells beyond the model, to the right or below it.
bool TerminalRenderer::has_margin() const {
    return options_.rows > screen_rows || options_.columns > screen_columns;
}

void TerminalRenderer::resize(int rows, int columns) {
    options_.rows = std::max(1, rows);
    options_.columns = std::max(1, columns);
    reset_view();
    repaint_all();
}

void TerminalRenderer::repaint_all() {
    shown_.painted = false;
    shown_.keypad_sent = false;
    shown_.cursor_known = false;
    shown_.cursor_visible = true;
    shown_.cursor_shape.reset();
}

void TerminalRenderer::reset_view() {
    view_ = View{};
    if (options_.rows < screen_rows) {
        view_.top = lowest_top(options_.rows);
    }
}

// Only a shown cursor is where the user looks. Drawing leaves the hidden
// cursor anywhere (a clear sends it to the top left) and a bell presents
// it there, so following it would shift every later screen.
void TerminalRenderer::follow_cursor(const Frame& frame) {
    int row = frame.cursor_row;
    int column = std::min(frame.cursor_column, screen_columns);
    if (frame.cursor_shape == CursorShape::hidden || row < 1 || row > screen_rows || column < 1 ||
        frame.cursor_column > screen_columns + 1) {
        return;
    }
    if (options_.rows < screen_rows) {
        view_.top = window_top_for(row);
    }
    if (options_.columns < screen_columns) {
        // While a line is edited the text stays put as long as the cursor
        // is in view; a new row starts from the left.
        int leftmost = std::max(1, column - options_.columns + 1);
        view_.left = row == view_.row ? std::clamp(view_.left, leftmost, column) : leftmost;
        view_.row = row;
    }
}

// The lowest window that holds the row: a screen shows the same rows
// whatever came before it. Row 25 is shown below any window (but in a
// single row), so there the window stands lowest.
int TerminalRenderer::window_top_for(int row) const { return std::min(lowest_top(options_.rows), row); }

bool TerminalRenderer::bring_hidden_cursor_into_view(const Frame& frame) {
    const int row = frame.cursor_row;
    if (frame.cursor_shape != CursorShape::hidden || options_.rows >= screen_rows || row < 1 || row > screen_rows) {
        return false;
    }
    // The row as the window's last, so that what led to it (the error
    // report) shows above it; row 25 is shown below any window.
    const int rows = options_.rows;
    const int top = row == screen_rows ? lowest_top(rows) : std::clamp(row - window_height(rows) + 1, 1, lowest_top(rows));
    const bool shown = row == screen_rows || (row >= view_.top && row < view_.top + window_height(rows));
    if (shown || top == view_.top) {
        return false;
    }
    view_.top = top;
    return true;
}

int TerminalRenderer::model_row(int row) const {
    if (options_.rows >= screen_rows) {
        return row;
    }
    if (options_.rows > 1 && row == options_.rows) {
        return screen_rows;
    }
    return view_.top + row - 1;
}

const CellGrid& TerminalRenderer::view_of(const CellGrid& model) {
    if (options_.rows >= screen_rows && options_.columns >= screen_columns) {
        return model;
    }
    for (int row = 1; row <= visible_rows(); ++row) {
        const Cell* from = &model[cell_index(model_row(row), view_.left)];
        std::copy(from, from + visible_columns(), &view_cells_[cell_index(row, 1)]);
    }
    return view_cells_;
}

TerminalRenderer::Placement TerminalRenderer::place_cursor(const Frame& frame) const {
    Placement place;
    place.shape = frame.cursor_shape;
    // Column 81 (a full row) shows on column 80; anything else off the
    // screen, or outside what the terminal shows, is not shown.
    int row = frame.cursor_row;
    int column = frame.cursor_column == screen_columns + 1 ? screen_columns : frame.cursor_column;
    if (frame.cursor_shape == CursorShape::hidden || row < 1 || row > screen_rows || column < 1 ||
        column > screen_columns) {
        return place;
    }
    int rows = options_.rows;
    bool on_last_row = rows > 1 && rows < screen_rows && row == screen_rows;
    int window_rows = rows >= screen_rows ? screen_rows : window_height(rows);
    place.row = rows >= screen_rows ? row : on_last_row ? rows : row - view_.top + 1;
    place.column = column - view_.left + 1;
    place.visible = (on_last_row || (place.row >= 1 && place.row <= window_rows)) && place.column >= 1 &&
                    place.column <= visible_columns();
    return place;
}

std::string TerminalRenderer::render(const Frame& frame) {
    std::string out;
    render(frame, out);
    return out;
}

bool TerminalRenderer::render(const Frame& frame, std::string& out) {
    if (frame.cells == nullptr) {
        return false;
    }
    const bool drawn_before = shown_.ever_drawn;
    const bool shape_changed_before = shown_.shape_changed;
    follow_cursor(frame);
    const CellGrid& cells = view_of(*frame.cells);
    const Placement cursor = place_cursor(frame);
    int changed = 0;
    for (int row = 1; row <= visible_rows(); ++row) {
        for (int column = 1; column <= visible_columns(); ++column) {
            std::size_t i = cell_index(row, column);
            changed += shown_form(cells[i]) != shown_.cells[i];
        }
    }
    if (!shown_.painted || changed < repaint_candidate_cells) {
        compose_frame(shown_, cells, cursor, out);
    } else {
        // Much has changed (a new screen): keep whichever of the difference
        // and a clear with a full paint is shorter. Both leave the terminal
        // showing the frame's cells, so only the rest of what it shows is
        // kept aside for each; the repaint needs none of the cells before it.
        const ShownState before = shown_;
        std::string difference;
        compose_frame(shown_, cells, cursor, difference);
        const ShownState by_difference = shown_;
        static_cast<ShownState&>(shown_) = before;
        shown_.painted = false;
        std::string repaint;
        compose_frame(shown_, cells, cursor, repaint);
        if (difference.size() <= repaint.size()) {
            static_cast<ShownState&>(shown_) = by_difference;
            out += difference;
        } else {
            out += repaint;
        }
    }
    return shown_.ever_drawn != drawn_before || shown_.shape_changed != shape_changed_before;
}

// The cell updates, then the cursor's place, shape and visibility.
void TerminalRenderer::compose_frame(Shown& shown, const CellGrid& cells, const Placement& cursor,
                                     std::string& out) {
    const bool cursor_was_known = shown.cursor_known;
    const int old_row = shown.cursor_row;
    const int old_column = shown.cursor_column;
    std::string& body = body_;
    body.clear();
    const Composed composed = compose(shown, cells, body);

    if (!cursor.visible) {
        if (shown.cursor_visible) {
            out += hide_cursor;
            shown.cursor_visible = false;
        }
        out += body;
        return;
    }

    std::string& placement = placement_;
    placement.clear();
    Composition placing{shown, placement};
    move_to(placing, cursor.row, cursor.column);
    set_shape(placing, cursor.shape);
    if (shown.cursor_visible &&
        (body.empty() || (!composed.moved && placement.empty()) ||
         (cursor_was_known && writes_only_beside_cursor(composed, old_row, old_column, cursor)))) {
        // Only plain writing at the cursor, only a move of the cursor, or
        // a change of the cell the cursor steps back over: the cursor is
        // never seen away from where the user looks.
        out += body;
        out += placement;
        return;
    }
    if (shown.cursor_visible) {
        out += hide_cursor;
    }
    out += body;
    out += placement;
    out += show_cursor;
    shown.cursor_visible = true;
}

// Brings `shown` up to the cells, appending the bytes to `out`.
TerminalRenderer::Composed TerminalRenderer::compose(Shown& shown, const CellGrid& cells, std::string& out) {
    Composition c{shown, out};
    if (!shown.painted) {
        paint_background(c, cells);
    }
    for (int row = 1; row <= visible_rows(); ++row) {
        update_row(c, cells, row);
    }
    return c.done;
}

// Backspace and Delete at a line's end: the cursor moves at most one
// column along its row, and only the cells between where it was and where
// it goes change.
bool TerminalRenderer::writes_only_beside_cursor(const Composed& composed, int old_row, int old_column,
                                                 const Placement& cursor) {
    if (!composed.written) {
        return false;
    }
    const Box& w = *composed.written;
    int low = std::min(old_column, cursor.column);
    int high = std::max(old_column, cursor.column);
    return old_row == cursor.row && w.top == cursor.row && w.bottom == cursor.row && high - low <= 1 &&
           w.first_column >= low && w.last_column <= high;
}

void TerminalRenderer::Composed::note_written(int row, int first_column, int last_column) {
    if (!written) {
        written = Box{row, row, first_column, last_column};
        return;
    }
    written->top = std::min(written->top, row);
    written->bottom = std::max(written->bottom, row);
    written->first_column = std::min(written->first_column, first_column);
    written->last_column = std::max(written->last_column, last_column);
}

// The background of most cells, with the foreground most common on it.
int TerminalRenderer::most_common_attribute(const CellGrid& cells) const {
    std::array<int, 8> backgrounds{};
    std::array<int, 128> attributes{};
    for (int row = 1; row <= visible_rows(); ++row) {
        for (int column = 1; column <= visible_columns(); ++column) {
            int attribute = cells[cell_index(row, column)].attribute & ~blink_bit;
            ++backgrounds[static_cast<std::size_t>(attribute >> 4)];
            ++attributes[static_cast<std::size_t>(attribute)];
        }
    }
    int background = static_cast<int>(std::max_element(backgrounds.begin(), backgrounds.end()) -
                                      backgrounds.begin());
    int attribute = background << 4;
    for (int foreground = 0; foreground < 16; ++foreground) {
        int candidate = (background << 4) | foreground;
        if (attributes[static_cast<std::size_t>(candidate)] >
            attributes[static_cast<std::size_t>(attribute)]) {
            attribute = candidate;
        }
    }
    return attribute;
}

void TerminalRenderer::paint_background(Composition& c, const CellGrid& cells) {
    Shown& shown = c.shown;
    if (!shown.ever_drawn) {
        c.out += options_.first_paint_query;
    }
    if (!shown.keypad_sent) {
        c.out += options_.keypad_on;
        shown.keypad_sent = true;
    }
    c.out += auto_wrap_off;
    if (options_.back_colour_erase && !has_margin()) {
        // Clear to the colours most cells want.
        int attribute = most_common_attribute(cells);
        shown.pen = Pen{};
        set_pen(c, attribute);
        shown.cells.fill(blank_of(attribute));
    } else {
        // Clear in the default colours: without back-colour erase nothing
        // else is possible, and beyond the model the cells must keep them.
        // Every cell of the model is then written.
        c.out += default_rendition;
        shown.pen = Pen{true, std::nullopt};
        shown.cells.fill(default_blank);
    }
    c.out += home_and_clear;
    shown.cursor_known = true;
    shown.cursor_row = 1;
    shown.cursor_column = 1;
    shown.painted = true;
    shown.ever_drawn = true;
    c.done.moved = true;
}

void TerminalRenderer::update_row(Composition& c, const CellGrid& cells, int row) {
    const CellGrid& shown = c.shown.cells;
    const int last = visible_columns();
    int column = 1;
    while (column <= last) {
        std::size_t i = cell_index(row, column);
        Cell want = shown_form(cells[i]);
        if (want == shown[i]) {
            ++column;
            continue;
        }
        int next_column = column + 1;
        if (!erase_blank_run(c, cells, row, column, next_column)) {
            write_cell(c, want, row, column);
        }
        column = next_column;
    }
}

bool TerminalRenderer::erase_blank_run(Composition& c, const CellGrid& cells, int row, int column,
                                       int& next_column) {
    Shown& shown = c.shown;
    Cell want = shown_form(cells[cell_index(row, column)]);
    // Without back-colour erase an erase would leave the default colours.
    if (!options_.back_colour_erase || want.character != ' ' || (want.attribute & blink_bit) != 0) {
        return false;
    }
    int last = visible_columns();
    int end = column;
    while (end < last && shown_form(cells[cell_index(row, end + 1)]) == want) {
        ++end;
    }
    int last_changed = column;
    for (int k = column; k <= end; ++k) {
        if (shown.cells[cell_index(row, k)] != want) {
            last_changed = k;
        }
    }
    int count = last_changed - column + 1;
    // EL clears to the terminal's edge, so only where the model reaches it.
    bool to_edge = end == last && last == options_.columns;
    if (to_edge && count > 3) {
        move_to(c, row, column);
        set_pen(c, want.attribute);
        c.out += erase_to_line_end;
        for (int k = column; k <= last; ++k) {
            shown.cells[cell_index(row, k)] = want;
        }
        c.done.note_written(row, column, last);
        next_column = last + 1;
        return true;
    }
    // ECH leaves the cursor where it is: it pays off when the spaces it
    // saves outweigh it and the move past the run that follows.
    std::size_t saved = static_cast<std::size_t>(count);
    if (!options_.erase_characters || saved <= 2 * csi_length(count)) {
        return false;
    }
    move_to(c, row, column);
    set_pen(c, want.attribute);
    append_csi(c.out, count, erase_characters);
    for (int k = column; k <= last_changed; ++k) {
        shown.cells[cell_index(row, k)] = want;
    }
    c.done.note_written(row, column, last_changed);
    next_column = last_changed + 1;
    return true;
}

void TerminalRenderer::write_cell(Composition& c, const Cell& cell, int row, int column) {
    move_to(c, row, column);
    set_pen(c, cell.attribute);
    c.out += glyphs_[cell.character].view();
    c.shown.cells[cell_index(row, column)] = cell;
    c.done.note_written(row, column, column);
    if (column >= options_.columns) {
        // At the right margin without auto-wrap terminals differ in where
        // the cursor stays: no longer rely on it.
        c.shown.cursor_known = false;
    } else {
        c.shown.cursor_column = column + 1;
    }
}

std::size_t TerminalRenderer::rewrite_cost(const Shown& shown, int row, int from_column, int to_column) const {
    std::size_t cost = 0;
    for (int k = from_column; k < to_column; ++k) {
        const Cell& cell = shown.cells[cell_index(row, k)];
        if (cell == default_blank || !shown.pen.known || shown.pen.attribute != cell.attribute) {
            return std::numeric_limits<std::size_t>::max();
        }
        cost += glyphs_[cell.character].length;
    }
    return cost;
}

void TerminalRenderer::move_to(Composition& c, int row, int column) {
    Shown& shown = c.shown;
    bool known = shown.cursor_known;
    if (known && shown.cursor_row == row && shown.cursor_column == column) {
        return;
    }
    std::size_t best = cup_length(row, column);
    char relative = 0;
    int distance = 0;
    if (known && shown.cursor_row == row && column > shown.cursor_column) {
        // Writing the cells in between again may be the shortest move.
        std::size_t rewrite = rewrite_cost(shown, row, shown.cursor_column, column);
        if (rewrite <= best && rewrite <= csi_length(column - shown.cursor_column)) {
            for (int k = shown.cursor_column; k < column; ++k) {
                c.out += glyphs_[shown.cells[cell_index(row, k)].character].view();
            }
            c.done.note_written(row, shown.cursor_column, column - 1);
            shown.cursor_column = column;
            return;
        }
        relative = cursor_forward;
        distance = column - shown.cursor_column;
    } else if (known && shown.cursor_row == row) {
        relative = cursor_back;
        distance = shown.cursor_column - column;
    } else if (known && shown.cursor_column == column) {
        relative = row > shown.cursor_row ? cursor_down : cursor_up;
        distance = std::abs(row - shown.cursor_row);
    }
    // BS is exact here: the cursor is known, so it is on a cell and not
    // at the margin's pending wrap, and it is past column 1. It is shorter
    // than CUB for up to 3 cells.
    if (relative == cursor_back && static_cast<std::size_t>(distance) < std::min(csi_length(distance), best)) {
        c.out.append(static_cast<std::size_t>(distance), backspace);
    } else if (relative != 0 && csi_length(distance) < best) {
        append_csi(c.out, distance, relative);
    } else {
        append_cup(c.out, row, column);
    }
    shown.cursor_known = true;
    shown.cursor_row = row;
    shown.cursor_column = column;
    c.done.moved = true;
}

void TerminalRenderer::set_pen(Composition& c, int attribute) const {
    Pen& pen = c.shown.pen;
    if (pen.known && pen.attribute == attribute) {
        return;
    }
    std::string& out = c.out;
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    bool blink = (attribute & blink_bit) != 0;
    // After SGR 0 or from an unknown state every parameter is needed.
    bool unknown = !pen.attribute;
    int old = pen.attribute.value_or(0);
    int old_foreground = old & 0x0F;
    int old_background = (old >> 4) & 0x07;
    bool old_blink = (old & blink_bit) != 0;

    out += csi;
    bool first = true;
    auto parameter = [&](int value) {
        if (!first) {
            out.push_back(';');
        }
        append_number(out, value);
        first = false;
    };
    if (!pen.known) {
        // Clears whatever underline, reverse or bold the shell left on.
        parameter(0);
    }
    if (options_.linux_console) {
        bool bright = foreground >= 8;
        bool intensity_changed = !unknown && bright != (old_foreground >= 8);
        if (unknown ? bright : intensity_changed) {
            parameter(bright ? 1 : 22);
        }
        // The colour follows a change of intensity again: some emulators
        // keep the bright colour after SGR 22 otherwise.
        if (unknown || intensity_changed || (foreground & 7) != (old_foreground & 7)) {
            parameter(30 + ansi_colour[foreground & 7]);
        }
    } else if (unknown || foreground != old_foreground) {
        parameter(foreground < 8 ? 30 + ansi_colour[foreground] : 90 + ansi_colour[foreground - 8]);
    }
    if (unknown || background != old_background) {
        parameter(40 + ansi_colour[background]);
    }
    if (unknown ? blink : blink != old_blink) {
        parameter(blink ? 5 : 25);
    }
    out.push_back(graphic_rendition);
    pen = Pen{true, attribute};
}

void TerminalRenderer::set_shape(Composition& c, CursorShape shape) const {
    if (c.shown.cursor_shape == shape) {
        return;
    }
    const ShapeSequences& sequences = options_.linux_console ? linux_shapes : xterm_shapes;
    c.out += shape == CursorShape::half_block ? sequences.half_block : sequences.underline;
    c.shown.cursor_shape = shape;
    c.shown.shape_changed = true;
}

std::string TerminalRenderer::restore_sequence() const {
    std::string out;
    if (!shown_.ever_drawn) {
        return out;
    }
    out += auto_wrap_on;
    out += default_rendition;
    out += options_.keypad_off;
    // A shape never changed is left alone: the user's may be unknown.
    if (shown_.shape_changed) {
        out += options_.linux_console ? std::string(linux_shape_reset) : options_.cursor_shape_reset;
    }
    // The shell's prompt goes on a fresh line below the last screen; on a
    // terminal no taller than the screen that line scrolls in.
    int last_row = visible_rows();
    if (options_.rows > last_row) {
        // The prompt's line and those below it in the default colours,
        // whatever stood there.
        append_cup(out, last_row + 1, 1);
        out += erase_below;
    } else {
        append_cup(out, last_row, 1);
        out += new_line;
    }
    out += show_cursor;
    return out;
}

}  // namespace platform
