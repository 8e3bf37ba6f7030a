#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "console/code_runs.h"
#include "console/fatal_errors.h"
#include "console/stream_output.h"

namespace console {

namespace {

using platform::cell_index;
using platform::screen_columns;

constexpr int top_row = 1;
constexpr int scroll_bottom_row = 24;
constexpr int key_line_row = 25;
constexpr int last_column = 80;
constexpr int full_row_column = 81;
constexpr int tab_width = 8;

constexpr long max_foreground = 31;
constexpr long max_background = 15;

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
static_assert(marks_only_control_codes(control_table));

// Row 25 while the function-key line is shown: slot k starts at column 8k - 7.
constexpr std::array<std::string_view, 10> key_slot_labels{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr int key_slot_width = 8;

struct ScreenState {
    TextScreen screen;
    ConsoleDevices devices;
    StreamOutput output;
    // A clear not yet written into the cells. Batch runs clear twice for
    // every calculation and never look at the cells, so the clear waits until
    // they are next reached: through grid() here, through text_screen()
    // from outside.
    bool clear_pending = false;
    std::uint8_t clear_attribute = 7;
};

ScreenState state;

TextScreen& screen() { return state.screen; }

std::uint8_t code_at(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

std::uint8_t attribute_of(int foreground, int background) {
    const int blink = foreground >= 16 ? 128 : 0;
    return static_cast<std::uint8_t>(foreground % 16 + 16 * (background % 8) + blink);
}

// Blanks rows first to last: one row is filled and copied to the others.
// (A plain fill over the whole grid compiles to a loop that stalls on every
// store here, ten times slower.)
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

void settle_clear() {
    if (state.clear_pending) {
        state.clear_pending = false;
        fill_blank_rows(state.screen.cells, top_row, key_line_row, state.clear_attribute);
    }
}

// The cells, with any pending clear done: every use of them goes through here.
platform::CellGrid& grid() {
    settle_clear();
    return state.screen.cells;
}

Cell* row_start(int row) { return &grid()[cell_index(row, 1)]; }

void blank_rows(int first, int last) { fill_blank_rows(grid(), first, last, screen().attribute); }

void blank_row(int row) { blank_rows(row, row); }

void draw_key_line() {
    blank_row(key_line_row);
    Cell* start = row_start(key_line_row);
    for (std::size_t slot = 0; slot < key_slot_labels.size(); ++slot) {
        Cell* cell = start + slot * key_slot_width;
        for (char digit : key_slot_labels[slot]) {
            *cell++ = Cell{static_cast<std::uint8_t>(digit), screen().attribute};
        }
    }
}

// Guards the cell writes against a cursor that was set from outside.
void keep_cursor_on_grid() {
    TextScreen& s = screen();
    s.row = std::clamp(s.row, top_row, key_line_row);
    s.column = std::clamp(s.column, 1, full_row_column);
}

// ---- The cells -------------------------------------------------------------

void screen_new_line() {
    TextScreen& s = screen();
    s.column = 1;
    if (s.row >= key_line_row) {
        s.row = scroll_bottom_row;
    }
    if (s.row < scroll_bottom_row) {
        ++s.row;
        return;
    }
    Cell* top = row_start(top_row);
    std::copy(row_start(top_row + 1), row_start(key_line_row), top);
    blank_row(scroll_bottom_row);
}

// Writes glyphs only: each stretch that fits on the row is one block, and
// the cursor moves once per stretch.
void write_glyphs(std::string_view glyphs) {
    TextScreen& s = screen();
    while (!glyphs.empty()) {
        if (s.column == full_row_column) {
            screen_new_line();
        }
        const std::size_t room = static_cast<std::size_t>(full_row_column - s.column);
        const std::size_t count = std::min(glyphs.size(), room);
        Cell* out = &grid()[cell_index(s.row, s.column)];
        const std::uint8_t attribute = s.attribute;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = Cell{code_at(glyphs, i), attribute};
        }
        s.column += static_cast<int>(count);
        glyphs.remove_prefix(count);
    }
}

void screen_bell() {
    flush_screen();
    if (state.devices.display != nullptr) {
        state.devices.display->bell();
    }
}

void screen_tab() {
    constexpr std::string_view spaces = "        ";
    // At column 81 this is 8: the first space wraps, and seven more follow.
    const TextScreen& s = screen();
    const int to_next_stop = tab_width - (s.column - 1) % tab_width;
    write_glyphs(spaces.substr(0, static_cast<std::size_t>(to_next_stop)));
}

void cursor_right() {
    TextScreen& s = screen();
    if (s.column < last_column) {
        ++s.column;
    } else if (s.row < scroll_bottom_row) {
        ++s.row;
        s.column = 1;
    }
}

void cursor_left() {
    TextScreen& s = screen();
    if (s.column > 1) {
        --s.column;
    } else if (s.row > top_row && s.row <= scroll_bottom_row) {
        --s.row;
        s.column = last_column;
    }
}

void cursor_up() {
    TextScreen& s = screen();
    if (s.row > top_row && s.row <= scroll_bottom_row) {
        --s.row;
    }
}

void cursor_down() {
    TextScreen& s = screen();
    if (s.row < scroll_bottom_row) {
        ++s.row;
    }
}

void screen_control(Control action) {
    switch (action) {
        case Control::glyph:
            break;
        case Control::bell:
            screen_bell();
            break;
        case Control::tab:
            screen_tab();
            break;
        case Control::line_end:
            screen_new_line();
            break;
        case Control::home:
            screen().row = top_row;
            screen().column = 1;
            break;
        case Control::clear:
            clear_screen();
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
}

void screen_put_text(std::string_view text) {
    keep_cursor_on_grid();
    for_each_run(text, control_table, write_glyphs, [](Control action, std::uint8_t) { screen_control(action); });
}

// ---- The redirected stream -------------------------------------------------

void stream_put_text(std::string_view text) { state.output.append_text(text, screen().stream_column); }

void stream_new_line() { state.output.append_line_end(screen().stream_column); }

void put_text(std::string_view text) {
    if (screen().redirected) {
        stream_put_text(text);
    } else {
        screen_put_text(text);
    }
}

std::string_view one_code(const std::uint8_t& code) { return {reinterpret_cast<const char*>(&code), 1}; }

bool fits_on_row(std::size_t length, int column) {
    return column <= full_row_column && length <= static_cast<std::size_t>(full_row_column - column);
}

}  // namespace

// ---- Start and end -----------------------------------------------------------

void open_screen(const ConsoleDevices& devices) {
    state.devices = devices;
    // Devices taken from console_devices() name the buffer itself: the
    // stream behind it stays.
    if (devices.output != &state.output) {
        state.output.open(devices.output, !devices.stdout_is_console);
    } else {
        state.output.open(state.output.target(), !devices.stdout_is_console);
    }
    state.devices.output = &state.output;
    state.clear_pending = false;
    state.screen = TextScreen{};
    state.screen.redirected = !devices.stdout_is_console;
    state.screen.start_cursor_shape = CursorShape::underline;
    state.screen.cursor_shape = CursorShape::hidden;
}

void close_screen() {
    if (screen().key_line_shown) {
        toggle_key_line();
    }
    screen().cursor_shape = screen().start_cursor_shape;
    flush_screen();
}

const TextScreen& text_screen() {
    settle_clear();
    return state.screen;
}

const ConsoleDevices& console_devices() { return state.devices; }

void flush_screen() {
    const TextScreen& s = screen();
    if (state.devices.display != nullptr) {
        state.devices.display->present(platform::Frame{&grid(), s.row, s.column, s.cursor_shape});
    }
    state.output.flush();
}

void hand_on_output() { state.output.hand_on(); }

// ---- The application's operations --------------------------------------------

void clear_screen() {
    TextScreen& s = screen();
    state.clear_pending = true;
    state.clear_attribute = s.attribute;
    if (s.key_line_shown) {
        draw_key_line();
    }
    s.row = top_row;
    s.column = 1;
    s.cursor_shape = CursorShape::hidden;
}

namespace {

bool within(long value, long low, long high) { return value >= low && value <= high; }

void change_colour(std::optional<long> foreground, std::optional<long> background) {
    // An omitted value is checked as the lowest, which is always acceptable,
    // and changes nothing.
    if (!within(foreground.value_or(0), 0, max_foreground) || !within(background.value_or(0), 0, max_background)) {
        raise_error(ErrorSite::colour_out_of_range);
    }
    TextScreen& s = screen();
    s.foreground = static_cast<int>(foreground.value_or(s.foreground));
    s.background = static_cast<int>(background.value_or(s.background));
    s.attribute = attribute_of(s.foreground, s.background);
}

void change_position(std::optional<long> row, std::optional<long> column) {
    TextScreen& s = screen();
    const long last_row = s.key_line_shown ? scroll_bottom_row : key_line_row;
    if (!within(row.value_or(top_row), top_row, last_row) || !within(column.value_or(1), 1, last_column)) {
        raise_error(ErrorSite::locate_out_of_range);
    }
    s.row = static_cast<int>(row.value_or(s.row));
    s.column = static_cast<int>(column.value_or(s.column));
    s.cursor_shape = CursorShape::hidden;
}

}  // namespace

void set_colour(long foreground, long background) { change_colour(foreground, background); }

void set_colour(std::optional<long> foreground, std::optional<long> background) {
    change_colour(foreground, background);
}

void locate(long row, long column) { change_position(row, column); }

void locate(std::optional<long> row, std::optional<long> column) { change_position(row, column); }

namespace {

// One item: moved whole to the next row when it does not fit, unless it
// already starts a row. In the stream the line ends and the text are one
// write.
void print_item(std::string_view text, bool line_end_after) {
    TextScreen& s = screen();
    s.cursor_shape = CursorShape::hidden;
    if (s.redirected) {
        if (!text.empty() && s.stream_column > 1 && !fits_on_row(text.size(), s.stream_column)) {
            stream_new_line();
        }
        stream_put_text(text);
        if (line_end_after) {
            stream_new_line();
        }
        return;
    }
    if (!text.empty()) {
        if (s.column > 1 && !fits_on_row(text.size(), s.column)) {
            new_line();
        }
        screen_put_text(text);
    }
    if (line_end_after) {
        new_line();
    }
}

}  // namespace

void print_text(std::string_view text) { print_item(text, false); }

void print_line(std::string_view text) { print_item(text, true); }

void beep() {
    if (screen().redirected) {
        constexpr std::uint8_t bell = 7;
        stream_put_text(one_code(bell));
    } else {
        screen_bell();
    }
}

// ---- The console layer's own operations --------------------------------------

void put_char(std::uint8_t code) {
    screen().cursor_shape = CursorShape::hidden;
    put_text(one_code(code));
}

void put_chars(std::string_view text) {
    screen().cursor_shape = CursorShape::hidden;
    put_text(text);
}

void new_line() {
    screen().cursor_shape = CursorShape::hidden;
    if (screen().redirected) {
        stream_new_line();
    } else {
        keep_cursor_on_grid();
        screen_new_line();
    }
}

CursorPosition cursor_position() { return CursorPosition{screen().row, screen().column}; }

void move_cursor(int row, int column) {
    TextScreen& s = screen();
    s.row = row;
    s.column = column;
    keep_cursor_on_grid();
    s.cursor_shape = CursorShape::hidden;
}

void set_cursor_shape(CursorShape shape) { screen().cursor_shape = shape; }

void toggle_key_line() {
    TextScreen& s = screen();
    s.key_line_shown = !s.key_line_shown;
    if (s.key_line_shown) {
        draw_key_line();
    } else {
        blank_row(key_line_row);
    }
    s.cursor_shape = CursorShape::hidden;
}

void put_char_on_screen(std::uint8_t code) {
    screen().cursor_shape = CursorShape::hidden;
    screen_put_text(one_code(code));
}

void new_line_on_screen() {
    screen().cursor_shape = CursorShape::hidden;
    keep_cursor_on_grid();
    screen_new_line();
}

void stream_line_ended_by_echo() { screen().stream_column = 1; }

}  // namespace console
