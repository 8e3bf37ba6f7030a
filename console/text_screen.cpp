#include "console/text_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "console/fatal_errors.h"
#include "platform/fd_stream.h"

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
// The stream column is an 8-bit count; past the right edge every value
// behaves alike, so it stops growing here.
constexpr int stream_column_limit = 255;

constexpr long max_foreground = 31;
constexpr long max_background = 15;

enum class Control : std::uint8_t { glyph, bell, tab, line_end, home, clear, right, left, up, down };

struct ControlEntry {
    std::uint8_t code;
    Control action;
};

// The codes that act instead of being written; every other code is a glyph.
constexpr std::array control_entries{
    ControlEntry{7, Control::bell},   ControlEntry{9, Control::tab},    ControlEntry{10, Control::line_end},
    ControlEntry{11, Control::home},  ControlEntry{12, Control::clear}, ControlEntry{13, Control::line_end},
    ControlEntry{28, Control::right}, ControlEntry{29, Control::left},  ControlEntry{30, Control::up},
    ControlEntry{31, Control::down},
};

constexpr std::array<Control, 256> make_control_table() {
    std::array<Control, 256> table{};
    table.fill(Control::glyph);
    for (const ControlEntry& entry : control_entries) {
        table[entry.code] = entry.action;
    }
    return table;
}

constexpr std::array<Control, 256> control_table = make_control_table();

// In the redirected stream every code is a byte; these change the column
// otherwise than by one.
enum class StreamCode : std::uint8_t { plain, tab, line_end, column_reset };

struct StreamEntry {
    std::uint8_t code;
    StreamCode kind;
};

constexpr std::array stream_entries{
    StreamEntry{9, StreamCode::tab},           StreamEntry{10, StreamCode::line_end},
    StreamEntry{11, StreamCode::column_reset}, StreamEntry{12, StreamCode::column_reset},
    StreamEntry{13, StreamCode::line_end},
};

constexpr std::array<StreamCode, 256> make_stream_table() {
    std::array<StreamCode, 256> table{};
    table.fill(StreamCode::plain);
    for (const StreamEntry& entry : stream_entries) {
        table[entry.code] = entry.kind;
    }
    return table;
}

constexpr std::array<StreamCode, 256> stream_table = make_stream_table();

// Row 25 while the function-key line is shown: slot k starts at column 8k - 7.
constexpr std::array<std::string_view, 10> key_slot_labels{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr int key_slot_width = 8;

constexpr std::string_view stream_line_end = "\r\n";

struct ScreenState {
    TextScreen screen;
    ConsoleDevices devices;
    // devices.output when it is a descriptor stream, written to in place.
    platform::FdStream* fd_output = nullptr;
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

// The top bit of each byte of the word that is below 32: codes 9 to 13
// change the column otherwise than by one, 10 and 13 are written as two
// bytes, and only codes below 32 can act, so a word without any is plain.
constexpr std::uint64_t below_32_flags(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    return (word - ones * 32) & ~word & (ones * 128);
}

constexpr std::uint32_t below_32_flags(std::uint32_t word) {
    constexpr std::uint32_t ones = 0x01010101U;
    return (word - ones * 32) & ~word & (ones * 128);
}

// The count of leading codes that the table calls plain; eight at a time
// while no byte is below 32, since only those codes can be special.
template <typename Action>
std::size_t plain_run_length(std::string_view text, const std::array<Action, 256>& table) {
    std::size_t length = 0;
    for (std::uint64_t word = 0; length + sizeof word <= text.size(); length += sizeof word) {
        std::memcpy(&word, text.data() + length, sizeof word);
        if (below_32_flags(word) != 0) {
            break;
        }
    }
    while (length < text.size() && table[code_at(text, length)] == Action{}) {
        ++length;
    }
    return length;
}

void screen_put_text(std::string_view text) {
    keep_cursor_on_grid();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = start + plain_run_length(text.substr(start), control_table);
        write_glyphs(text.substr(start, end - start));
        if (end == text.size()) {
            break;
        }
        screen_control(control_table[code_at(text, end)]);
        start = end + 1;
    }
}

// ---- The redirected stream -------------------------------------------------

// Wide enough that no count of codes overflows it.
using StreamCount = std::int64_t;

StreamCount stream_tab_stop(StreamCount column) {
    // To the next tab stop, as a viewer of the text would show it.
    return std::min(column - (column - 1) % tab_width + tab_width, StreamCount{stream_column_limit});
}

// The bytes for `text`, each 10 and 13 as CR LF, written from `out`
// (room for two bytes per code); returns the end. The column
// is counted from the last code that set it, so plain runs cost nothing;
// past the limit every column behaves alike, so it is capped once at the end.
char* translate_for_stream(std::string_view text, char* out, int& stream_column) {
    const char* in = text.data();
    const char* const end = in + text.size();
    const char* counted_from = in;
    StreamCount column = stream_column;
    for (;;) {
        while (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, sizeof word);
            if (below_32_flags(word) != 0) {
                break;
            }
            std::memcpy(out, &word, sizeof word);
            in += sizeof word;
            out += sizeof word;
        }
        if (in == end) {
            break;
        }
        const char code = *in;
        switch (stream_table[static_cast<std::uint8_t>(code)]) {
            case StreamCode::plain:
                *out++ = code;
                ++in;
                continue;
            case StreamCode::tab:
                column = stream_tab_stop(column + (in - counted_from));
                *out++ = code;
                break;
            case StreamCode::column_reset:
                column = 1;
                *out++ = code;
                break;
            case StreamCode::line_end:
                column = 1;
                *out++ = '\r';
                *out++ = '\n';
                break;
        }
        ++in;
        counted_from = in;
    }
    column += end - counted_from;
    stream_column = static_cast<int>(std::min(column, StreamCount{stream_column_limit}));
    return out;
}

template <typename Word>
Word load(const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

template <typename Word>
void store(char* to, Word word) {
    std::memcpy(to, &word, sizeof word);
}

// Sixteen codes at a time, as vectors where the target has them (SSE2 on
// x86-64); a comparison gives all ones in each lane where it holds.
using CodeBlock = std::uint8_t __attribute__((vector_size(16)));

bool any_lane_set(CodeBlock lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Copies the text and tells whether it holds no code below 32. The last
// block overlaps the one before, so no code is looked at one by one.
bool copy_unless_below_32(std::string_view text, char* out) {
    const char* in = text.data();
    const std::size_t length = text.size();
    if (length >= sizeof(CodeBlock)) {
        constexpr std::size_t step = sizeof(CodeBlock);
        CodeBlock below{};
        for (std::size_t i = 0; i + step <= length; i += step) {
            const auto block = load<CodeBlock>(in + i);
            below |= reinterpret_cast<CodeBlock>(block < 32);
            store(out + i, block);
        }
        const auto last = load<CodeBlock>(in + length - step);
        below |= reinterpret_cast<CodeBlock>(last < 32);
        store(out + length - step, last);
        return !any_lane_set(below);
    }
    if (length >= 8) {
        const auto first = load<std::uint64_t>(in);
        const auto last = load<std::uint64_t>(in + length - 8);
        store(out, first);
        store(out + length - 8, last);
        return (below_32_flags(first) | below_32_flags(last)) == 0;
    }
    if (length >= 4) {
        const auto first = load<std::uint32_t>(in);
        const auto last = load<std::uint32_t>(in + length - 4);
        store(out, first);
        store(out + length - 4, last);
        return (below_32_flags(first) | below_32_flags(last)) == 0;
    }
    if (length == 0) {
        return true;
    }
    // One to three codes: the first, the middle and the last cover them.
    const auto first = static_cast<std::uint8_t>(in[0]);
    const auto middle = static_cast<std::uint8_t>(in[length / 2]);
    const auto last = static_cast<std::uint8_t>(in[length - 1]);
    out[0] = static_cast<char>(first);
    out[length / 2] = static_cast<char>(middle);
    out[length - 1] = static_cast<char>(last);
    return std::min({first, middle, last}) >= 32;
}

// Texts go a block at a time, straight into the descriptor stream's buffer
// when the output is one, else through a block handed to write.
constexpr std::size_t stream_block = 2048;

constexpr std::size_t stream_room_for(std::size_t length) {
    return 2 * length + 2 * stream_line_end.size();
}

char* put_line_end(char* out) {
    std::memcpy(out, stream_line_end.data(), stream_line_end.size());
    return out + stream_line_end.size();
}

// The bytes of one block, with a line end before and after it as asked.
char* translate_block(std::string_view text, bool line_end_before, bool line_end_after, char* out) {
    TextScreen& s = screen();
    if (line_end_before) {
        out = put_line_end(out);
        s.stream_column = 1;
    }
    out = translate_for_stream(text, out, s.stream_column);
    if (line_end_after) {
        out = put_line_end(out);
        s.stream_column = 1;
    }
    return out;
}

void stream_put_block(std::string_view text, bool line_end_before, bool line_end_after) {
    if (platform::FdStream* fd_stream = state.fd_output) {
        if (char* out = fd_stream->reserve(stream_room_for(text.size()))) {
            char* done = translate_block(text, line_end_before, line_end_after, out);
            fd_stream->commit(static_cast<std::size_t>(done - out));
            return;
        }
    }
    std::array<char, stream_room_for(stream_block)> block;
    char* done = translate_block(text, line_end_before, line_end_after, block.data());
    const std::size_t length = static_cast<std::size_t>(done - block.data());
    if (state.devices.output != nullptr && length > 0) {
        state.devices.output->write({block.data(), length});
    }
}

[[gnu::noinline]] void stream_put_any(std::string_view text, bool line_end_before, bool line_end_after) {
    while (text.size() > stream_block) {
        stream_put_block(text.substr(0, stream_block), line_end_before, false);
        line_end_before = false;
        text.remove_prefix(stream_block);
    }
    stream_put_block(text, line_end_before, line_end_after);
}

// Each code is one byte, except 10 and 13, which both become CR LF. The
// common case, a short text with no code below 32 and room for it in the
// descriptor stream's buffer, is one copy with no call; the line ends go in
// whether asked for or not and are counted only when asked for.
void stream_put_text(std::string_view text, bool line_end_before = false, bool line_end_after = false) {
    platform::FdStream* fd_stream = state.fd_output;
    const std::size_t length = text.size();
    char* const out =
        fd_stream != nullptr && length <= stream_block ? fd_stream->free_room(stream_room_for(length)) : nullptr;
    const std::size_t before = line_end_before ? stream_line_end.size() : 0;
    if (out == nullptr || !copy_unless_below_32(text, out + before)) {
        stream_put_any(text, line_end_before, line_end_after);
        return;
    }
    put_line_end(out + before + length);
    if (line_end_before) {
        put_line_end(out);
    }
    TextScreen& s = screen();
    const int start_column = line_end_before ? 1 : s.stream_column;
    s.stream_column = line_end_after ? 1 : std::min(start_column + static_cast<int>(length), stream_column_limit);
    fd_stream->commit(before + length + (line_end_after ? stream_line_end.size() : 0));
}

void put_text(std::string_view text) {
    if (screen().redirected) {
        stream_put_text(text);
    } else {
        screen_put_text(text);
    }
}

std::string_view one_code(const std::uint8_t& code) { return {reinterpret_cast<const char*>(&code), 1}; }

// An omitted value is always acceptable.
bool within(std::optional<long> value, long low, long high) { return !value || (*value >= low && *value <= high); }

bool fits_on_row(std::size_t length, int column) {
    return column <= full_row_column && length <= static_cast<std::size_t>(full_row_column - column);
}

}  // namespace

// ---- Start and end -----------------------------------------------------------

void open_screen(const ConsoleDevices& devices) {
    state.devices = devices;
    state.fd_output = dynamic_cast<platform::FdStream*>(devices.output);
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

TextScreen& text_screen() {
    settle_clear();
    return state.screen;
}

const ConsoleDevices& console_devices() { return state.devices; }

void flush_screen() {
    const TextScreen& s = screen();
    if (state.devices.display != nullptr) {
        state.devices.display->present(platform::Frame{&grid(), s.row, s.column, s.cursor_shape});
    }
    if (state.devices.output != nullptr) {
        state.devices.output->flush();
    }
}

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

// An omitted value keeps the current one, which is always in range.
void set_colour(std::optional<long> foreground, std::optional<long> background) {
    const TextScreen& s = screen();
    set_colour_to(foreground.value_or(s.foreground), background.value_or(s.background));
}

void set_colour_to(long foreground, long background) {
    if (foreground < 0 || foreground > max_foreground || background < 0 || background > max_background) {
        raise_error(ErrorSite::colour_out_of_range);
    }
    TextScreen& s = screen();
    s.foreground = static_cast<int>(foreground);
    s.background = static_cast<int>(background);
    s.attribute = attribute_of(s.foreground, s.background);
}

void locate(std::optional<long> row, std::optional<long> column) {
    TextScreen& s = screen();
    const long last_row = s.key_line_shown ? scroll_bottom_row : key_line_row;
    if (!within(row, top_row, last_row) || !within(column, 1, last_column)) {
        raise_error(ErrorSite::locate_out_of_range);
    }
    if (row) {
        s.row = static_cast<int>(*row);
    }
    if (column) {
        s.column = static_cast<int>(*column);
    }
    s.cursor_shape = CursorShape::hidden;
}

void locate_at(long row, long column) {
    TextScreen& s = screen();
    const long last_row = s.key_line_shown ? scroll_bottom_row : key_line_row;
    if (row < top_row || row > last_row || column < 1 || column > last_column) {
        raise_error(ErrorSite::locate_out_of_range);
    }
    s.row = static_cast<int>(row);
    s.column = static_cast<int>(column);
    s.cursor_shape = CursorShape::hidden;
}

namespace {

// One item: moved whole to the next row when it does not fit, unless it
// already starts a row. In the stream the line ends and the text are one
// write.
void print_item(std::string_view text, bool line_end_after) {
    TextScreen& s = screen();
    s.cursor_shape = CursorShape::hidden;
    if (s.redirected) {
        const bool moved = !text.empty() && s.stream_column > 1 && !fits_on_row(text.size(), s.stream_column);
        stream_put_text(text, moved, line_end_after);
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
        stream_put_text({}, true);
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

}  // namespace console
