/*
 * Runs a program's output through libvterm and checks the resulting screen against the 80 by 25
 * model. Bytes go in through feed, which hands them straight to libvterm or first splits them to
 * imitate a terminal without back-colour erase. Callbacks record bells, scrolled lines and cursor
 * properties in the TerminalEmulator passed as user data, while cells and the cursor position are
 * fetched when asked for. ExpectedView works out separately which model cell belongs at each
 * terminal cell, and the shows_ functions walk the terminal and report the first difference. An
 * ExpectedView has to follow the same cursor moves as the screen it is compared with.
 */
#include "support/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "support/trimmed.h"

namespace testing_support {

namespace {

// ANSI colour number to PC colour number.
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default test comes first because libvterm marks a default colour beside its indexed or RGB
// type; asked later, a default would pass for an index or for -2.
int colour_index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        return colour.indexed.idx;
    }
    return -2;
}

}  // namespace

std::string utf8_of(char32_t c) { return std::string(platform::utf8_bytes(c).view()); }

// The brightness bit means the same in both numberings, so only the low three bits go through the
// table: foreground 12 keeps its 8 and maps 4 to 1, giving 9.
std::optional<PcColours> pc_colours(const ScreenCell& cell) {
    // The range checks also keep the table index valid, since -1 and -2 stand for colours without
    // a palette index. Backgrounds stop at 7 because a PC attribute has three background bits, the
    // fourth being blink.
    if (cell.reverse || cell.foreground < 0 || cell.foreground > 15 || cell.background < 0 ||
        cell.background > 7) {
        return std::nullopt;
    }
    PcColours colours;
    colours.foreground = (cell.foreground & 8) | pc_of_ansi[cell.foreground & 7];
    colours.background = pc_of_ansi[cell.background];
    colours.blink = cell.blink;
    return colours;
}

// Low four bits foreground, next three background, top bit blink: 0x9E gives foreground 14,
// background 1 and blinking.
PcColours pc_colours(std::uint8_t attribute) {
    return PcColours{attribute & 0x0F, (attribute >> 4) & 0x07, (attribute & 0x80) != 0};
}

// Stands outside the unnamed namespaces so that it is the struct the header names as a friend; the
// callbacks need that to reach the private counters.
struct EmulatorCallbacks {
    static TerminalEmulator& of(void* user) { return *static_cast<TerminalEmulator*>(user); }

    // The property decides which member of the value union is filled in, so each case reads only
    // its own. Returning 1 tells libvterm that the property was handled.
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        EmulatorCursor& cursor = of(user).cursor_state_;
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                cursor.visible = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORBLINK:
                cursor.blinking = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORSHAPE:
                cursor.shape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? EmulatorCursorShape::underline
                               : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT
                                   ? EmulatorCursorShape::bar
                                   : EmulatorCursorShape::block;
                break;
            case VTERM_PROP_ALTSCREEN:
                // Set but not cleared on leaving, so a program that enters the alternate screen
                // and returns is still caught afterwards.
                if (value->boolean) {
                    of(user).alternate_screen_used_ = true;
                }
                break;
            default:
                break;
        }
        return 1;
    }

    static int bell(void* user) {
        ++of(user).bells_;
        return 1;
    }

    // libvterm calls this for each line pushed off the top; the cells are not kept, only the
    // count.
    static int sb_pushline(int, const VTermScreenCell*, void* user) {
        ++of(user).lines_scrolled_off_;
        return 1;
    }
};

namespace {

// The entries are matched by position, so their order must follow libvterm's struct. libvterm
// keeps the pointer rather than a copy, which is why the table has static storage; it holds no
// state and serves all emulators.
const VTermScreenCallbacks screen_callbacks = {
    nullptr,                           // damage
    nullptr,                           // moverect
    nullptr,                           // movecursor
    &EmulatorCallbacks::settermprop,   // settermprop
    &EmulatorCallbacks::bell,          // bell
    nullptr,                           // resize
    &EmulatorCallbacks::sb_pushline,   // sb_pushline
    nullptr,                           // sb_popline
};

}  // namespace

// The callbacks are set before the reset so that the cursor properties it announces reach
// cursor_state_. libvterm keeps this as user data, so the object must stay at one address for its
// whole life.
TerminalEmulator::TerminalEmulator(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    // Without a second buffer the screen layer turns down the switch before settermprop hears of
    // it, and alternate_screen_used_ would stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// Frees the screen as well, which belongs to the VTerm and must not be freed separately.
TerminalEmulator::~TerminalEmulator() { vterm_free(vterm_); }

void TerminalEmulator::feed(std::string_view bytes) {
    if (!back_colour_erase_) {
        feed_without_back_colour_erase(bytes);
    } else if (!bytes.empty()) {
        vterm_input_write(vterm_, bytes.data(), bytes.size());
    }
}

// Change this only between complete sequences: the unfinished start of one waits in held_, where
// the direct path of feed does not look.
void TerminalEmulator::set_back_colour_erase(bool erase_in_colour) { back_colour_erase_ = erase_in_colour; }

namespace {

// CSI finals that erase or move cells and fill the room with blanks: ED,
// EL, ECH, ICH, DCH, IL, DL, SU, SD.
bool fills_blanks(char final) { return std::string_view("JKX@PLMST").find(final) != std::string_view::npos; }

// ESC finals that may scroll: IND, NEL, RI.
bool may_scroll(char final) { return final == 'D' || final == 'E' || final == 'M'; }

// Appends bare SGR parameters, without the introducer or the final m, so that the caller can join
// two colours in one sequence. Index 12 as foreground becomes 38;5;12, a default background 49.
void append_colour(std::string& out, const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        out += foreground ? "39" : "49";
    } else if (VTERM_COLOR_IS_INDEXED(&colour)) {
        out += (foreground ? "38;5;" : "48;5;") + std::to_string(colour.indexed.idx);
    } else {
        out += (foreground ? "38;2;" : "48;2;") + std::to_string(colour.rgb.red) + ";" +
               std::to_string(colour.rgb.green) + ";" + std::to_string(colour.rgb.blue);
    }
}

}  // namespace

// libvterm fills with the pen's colours; a terminal without back-colour
// erase fills with the defaults. Each filling sequence therefore runs with
// the default colours as the pen, and the pen is put back after it.
void TerminalEmulator::feed_in_default_colours(std::string_view sequence) {
    VTermState* state = vterm_obtain_state(vterm_);
    VTermValue foreground{};
    VTermValue background{};
    // The pen has to be read before anything is written, because the 39;49 below replaces it.
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    // With pen colours 7 on 4, an erase to end of line is sent as ESC[39;49m, ESC[K,
    // ESC[38;5;7;48;5;4m. Only the two colours are touched; other attributes such as blink stay as
    // they are.
    std::string bytes = "\x1b[39;49m";
    bytes += sequence;
    bytes += "\x1b[";
    append_colour(bytes, foreground.color, true);
    bytes += ';';
    append_colour(bytes, background.color, false);
    bytes += 'm';
    vterm_input_write(vterm_, bytes.data(), bytes.size());
}

// Splits the stream into bytes that can pass unchanged and sequences that may fill cells. scan_
// and held_ outlive the call, so a sequence cut in two by separate feeds is still recognised.
void TerminalEmulator::feed_without_back_colour_erase(std::string_view bytes) {
    std::string plain;
    // Must run before each filling sequence: it keeps the bytes in order, and it brings libvterm's
    // pen up to date before feed_in_default_colours reads it.
    auto flush = [&]() {
        if (!plain.empty()) {
            vterm_input_write(vterm_, plain.data(), plain.size());
            plain.clear();
        }
    };
    for (char byte : bytes) {
        switch (scan_) {
            case Scan::ground:
                if (byte == '\x1b') {
                    held_.assign(1, byte);
                    scan_ = Scan::escape;
                } else if (byte == '\n' || byte == '\v' || byte == '\f') {
                    flush();
                    feed_in_default_colours(std::string_view(&byte, 1));
                } else {
                    plain.push_back(byte);
                }
                break;
            case Scan::escape:
                held_.push_back(byte);
                if (byte == '[') {
                    scan_ = Scan::csi;
                    break;
                }
                // Any other escape counts as finished after one byte. For ESC ( B the B then
                // arrives as ordinary text, but libvterm still gets the same bytes in the same
                // order.
                scan_ = Scan::ground;
                if (may_scroll(byte)) {
                    flush();
                    feed_in_default_colours(held_);
                } else {
                    plain += held_;
                }
                break;
            case Scan::csi: {
                held_.push_back(byte);
                auto code = static_cast<unsigned char>(byte);
                // A control sequence ends at the first byte from 0x40 to 0x7E; anything else is
                // collected.
                if (code < 0x40 || code > 0x7E) {
                    break;
                }
                scan_ = Scan::ground;
                // Parameters only (no intermediate bytes) before the final.
                bool plain_csi = held_.find_first_not_of("0123456789;:<=>?", 2) == held_.size() - 1;
                // The search starts after ESC[, so in ESC[2J the first byte that is no parameter
                // is the final itself. In ESC[3 @ it is the space, so that sequence, a sideways
                // scroll and not an insert, passes unchanged.
                if (plain_csi && fills_blanks(byte)) {
                    flush();
                    feed_in_default_colours(held_);
                } else {
                    plain += held_;
                }
                break;
            }
        }
    }
    // An unfinished sequence stays in held_ and is not sent yet; the next call completes it.
    flush();
}

// The stored size is the bound that cell and row_text check against, so it has to change together
// with libvterm's.
void TerminalEmulator::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
}

// Takes effect when libvterm next sets a pen; cells already drawn keep their colours.
void TerminalEmulator::set_bold_is_bright(bool bright) {
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), bright ? 1 : 0);
}

// A position off the screen gives the default cell, a blank in default colours, instead of an
// error. libvterm counts from 0, hence the subtraction.
ScreenCell TerminalEmulator::cell(int row, int column) const {
    ScreenCell result;
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return result;
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // An erased cell holds 0 and reads as a space. Only the first code point is kept, so combining
    // marks are dropped.
    result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    result.width = cell.width;
    result.foreground = colour_index(cell.fg, true);
    result.background = colour_index(cell.bg, false);
    result.blink = cell.attrs.blink != 0;
    result.bold = cell.attrs.bold != 0;
    result.underline = cell.attrs.underline != 0;
    result.reverse = cell.attrs.reverse != 0;
    return result;
}

std::string TerminalEmulator::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        ScreenCell c = cell(row, column);
        text += utf8_of(c.character);
        // Steps over the second half of a wide character: width 2 at column 5 adds 1 here and 1 in
        // the loop, going on at column 7.
        column += c.width > 1 ? c.width - 1 : 0;
    }
    return text;
}

std::string TerminalEmulator::row_text_trimmed(int row) const { return trimmed(row_text(row)); }

// Each row is searched by itself, so text that runs on to the next row is not found.
std::optional<std::pair<int, int>> TerminalEmulator::find_text(std::string_view utf8_text) const {
    for (int row = 1; row <= rows_; ++row) {
        std::string text = row_text(row);
        std::size_t at = text.find(utf8_text);
        if (at == std::string::npos) {
            continue;
        }
        int column = 1;
        // Turns the byte offset into a column by counting the bytes that start a code point. If é
        // and a space come before the match, the offset is 3 but only two bytes start a character,
        // so the column is 3.
        for (std::size_t i = 0; i < at; ++i) {
            column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        }
        return std::pair{row, column};
    }
    return std::nullopt;
}

// Visibility, blinking and shape come from the last callbacks; the position is asked of libvterm
// now and moved from 0-based to 1-based.
EmulatorCursor TerminalEmulator::cursor() const {
    EmulatorCursor cursor = cursor_state_;
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    cursor.row = position.row + 1;
    cursor.column = position.col + 1;
    return cursor;
}

// Reading empties libvterm's output buffer, so each reply is returned once.
std::string TerminalEmulator::take_replies() {
    std::string replies(vterm_output_get_buffer_current(vterm_), '\0');
    replies.resize(vterm_output_read(vterm_, replies.data(), replies.size()));
    return replies;
}

std::map<int, bool> private_modes(std::string_view bytes) {
    std::map<int, bool> modes;
    // Written as i + 2 < size, the bound cannot wrap round on input shorter than three bytes.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[' || bytes[i + 2] != '?') {
            continue;
        }
        std::size_t j = i + 3;
        // Starts with one 0 so that digits have a number to build on; an omitted parameter
        // therefore counts as mode 0. CSI ? 7;25 l records both 7 and 25 as off.
        std::vector<int> numbers{0};
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
            if (bytes[j] == ';') {
                numbers.push_back(0);
            } else {
                numbers.back() = numbers.back() * 10 + (bytes[j] - '0');
            }
            ++j;
        }
        // Sequences with another final are passed over, and a later setting of a mode overwrites
        // the earlier one.
        if (j < bytes.size() && (bytes[j] == 'h' || bytes[j] == 'l')) {
            for (int number : numbers) {
                modes[number] = bytes[j] == 'h';
            }
        }
        i = j;
    }
    return modes;
}

namespace {

// A blank in the terminal's default colours, as the clear of a shell leaves it.
bool default_blank(const ScreenCell& cell) {
    return cell.character == U' ' && cell.foreground == -1 && cell.background == -1 && !cell.blink &&
           !cell.reverse;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

// window_rows_ is 0 when all 25 rows fit, which follow takes to mean that no row moves. Otherwise
// one row is kept back for row 25, except on a single-row terminal, whose only row is the window.
ExpectedView::ExpectedView(int rows, int columns)
    : window_rows_(rows >= platform::screen_rows ? 0 : rows == 1 ? 1 : rows - 1),
      shown_columns_(std::min(columns, platform::screen_columns)) {
    if (rows >= platform::screen_rows) {
        for (int row = 1; row <= platform::screen_rows; ++row) {
            shown_rows_.push_back(row);
        }
        return;
    }
    // The window's last row is 24, or 25 in a single row.
    int last = rows == 1 ? platform::screen_rows : platform::screen_rows - 1;
    // Ten terminal rows give a window of nine, model rows 16 to 24, and row 25 is added below it.
    for (int row = last - window_rows_ + 1; row <= last; ++row) {
        shown_rows_.push_back(row);
    }
    if (rows > 1) {
        shown_rows_.push_back(platform::screen_rows);
    }
}

void ExpectedView::follow(int cursor_row, int cursor_column, bool cursor_shown) {
    // A hidden cursor, or one off the model, leaves both windows where they are. Column 81 is let
    // through for a cursor that has just passed the last column.
    if (!cursor_shown || cursor_row < 1 || cursor_row > platform::screen_rows || cursor_column < 1 ||
        cursor_column > platform::screen_columns + 1) {
        return;
    }
    int column = std::min(cursor_column, platform::screen_columns);
    // On a new row the choice starts again from the left edge, while on the same row the window
    // moves no further than needed. With 40 columns, column 50 gives left_ 11; column 30 on that
    // row keeps 11, but on another row gives 1.
    if (cursor_row != left_decided_on_row_) {
        left_ = 1;
    }
    left_decided_on_row_ = cursor_row;
    if (column < left_) {
        left_ = column;
    } else if (column >= left_ + shown_columns_) {
        left_ = column - shown_columns_ + 1;
    }
    if (window_rows_ == 0) {
        return;
    }
    // Back to the lowest place, then up as far as the cursor's row; row 25
    // is shown below the window (but in a single row).
    auto window = shown_rows_.begin();
    int last = shown_rows_.size() > 1 ? platform::screen_rows - 1 : platform::screen_rows;
    // The shift first returns the window to its lowest place. From rows 12 to 20 with the cursor
    // on 22 it is 4, giving 16 to 24; a cursor on 12 then makes it -4.
    int shift = last - window[window_rows_ - 1];
    bool on_last_row = cursor_row == platform::screen_rows && shown_rows_.size() > 1;
    if (!on_last_row && cursor_row < window[0] + shift) {
        shift = cursor_row - window[0];
    }
    // One shift for all keeps the window's rows consecutive; the entry for row 25 lies after them
    // and is not touched.
    for (int i = 0; i < window_rows_; ++i) {
        window[i] += shift;
    }
}

// Inverse of terminal_cell. follow keeps left_ low enough that the last shown column is at most
// 80, so a result always lies inside the model.
std::optional<std::pair<int, int>> ExpectedView::model_cell(int row, int column) const {
    if (row < 1 || row > static_cast<int>(shown_rows_.size()) || column < 1 || column > shown_columns_) {
        return std::nullopt;
    }
    return std::pair{shown_rows_[static_cast<std::size_t>(row - 1)], left_ + column - 1};
}

std::optional<std::pair<int, int>> ExpectedView::terminal_cell(int model_row, int model_column) const {
    for (std::size_t i = 0; i < shown_rows_.size(); ++i) {
        int column = model_column - left_ + 1;
        if (shown_rows_[i] == model_row && column >= 1 && column <= shown_columns_) {
            return std::pair{static_cast<int>(i) + 1, column};
        }
    }
    return std::nullopt;
}

::testing::AssertionResult beyond_the_screen_untouched(const TerminalEmulator& screen, int model_rows) {
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            if (row <= model_rows && column <= platform::screen_columns) {
                continue;
            }
            const ScreenCell cell = screen.cell(row, column);
            if (!default_blank(cell)) {
                return ::testing::AssertionFailure()
                       << "beyond the screen at " << row << "," << column << ": U+" << hex(cell.character)
                       << ", foreground index " << cell.foreground << ", background index " << cell.background
                       << ", blink " << cell.blink << ", reverse " << cell.reverse;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_cells(const TerminalEmulator& screen, const platform::CellGrid& cells,
                                       bool utf8) {
    // A new view has followed no cursor, so this suits screens whose windows have not moved.
    return shows_view(screen, cells, ExpectedView(screen.rows(), screen.columns()), utf8);
}

::testing::AssertionResult shows_view(const TerminalEmulator& screen, const platform::CellGrid& cells,
                                      const ExpectedView& view, bool utf8) {
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            ScreenCell cell = screen.cell(row, column);
            std::optional<std::pair<int, int>> shown = view.model_cell(row, column);
            if (!shown) {
                if (!default_blank(cell)) {
                    return ::testing::AssertionFailure()
                           << "outside the model at " << row << "," << column << ": U+" << hex(cell.character)
                           << ", foreground index " << cell.foreground << ", background index "
                           << cell.background << ", blink " << cell.blink << ", reverse " << cell.reverse
                           << " instead of a blank in the default colours";
                }
                continue;
            }
            // The view may have scrolled, so the model cell is looked up by its own row and
            // column, not the terminal's.
            platform::Cell want = cells[platform::cell_index(shown->first, shown->second)];
            char32_t want_character =
                !utf8 ? static_cast<char32_t>(platform::cp437_ascii_stand_in(want.character))
                : want.character == 0 ? U' '
                                      : platform::cp437_unicode[want.character];
            if (cell.character != want_character) {
                return ::testing::AssertionFailure()
                       << "character at " << row << "," << column << ": U+" << hex(cell.character)
                       << " instead of U+" << hex(want_character) << " (code " << int{want.character} << ")";
            }
            // A model cell left in the terminal's default colours fails here even if it would look
            // right, because pc_colours gives no value for it.
            std::optional<PcColours> colours = pc_colours(cell);
            if (!colours || !(*colours == pc_colours(want.attribute))) {
                return ::testing::AssertionFailure()
                       << "colours at " << row << "," << column << ": foreground index " << cell.foreground
                       << ", background index " << cell.background << ", blink " << cell.blink
                       << " instead of attribute 0x" << hex(want.attribute);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
