#include "support/terminal_emulator.h"

#include <vterm.h>

#include <cstdio>

#include "platform/cp437.h"

namespace testing_support {

namespace {

// ANSI colour number to PC colour number.
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

std::optional<PcColours> pc_colours(const ScreenCell& cell) {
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

PcColours pc_colours(std::uint8_t attribute) {
    return PcColours{attribute & 0x0F, (attribute >> 4) & 0x07, (attribute & 0x80) != 0};
}

struct EmulatorCallbacks {
    static TerminalEmulator& of(void* user) { return *static_cast<TerminalEmulator*>(user); }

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

    static int sb_pushline(int, const VTermScreenCell*, void* user) {
        ++of(user).lines_scrolled_off_;
        return 1;
    }
};

namespace {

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

TerminalEmulator::TerminalEmulator(int rows, int columns, bool utf8) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() { vterm_free(vterm_); }

void TerminalEmulator::feed(std::string_view bytes) {
    if (!bytes.empty()) {
        vterm_input_write(vterm_, bytes.data(), bytes.size());
    }
}

void TerminalEmulator::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
}

void TerminalEmulator::set_bold_is_bright(bool bright) {
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), bright ? 1 : 0);
}

ScreenCell TerminalEmulator::cell(int row, int column) const {
    ScreenCell result;
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return result;
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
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
        column += c.width > 1 ? c.width - 1 : 0;
    }
    return text;
}

std::string TerminalEmulator::row_text_trimmed(int row) const {
    std::string text = row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::optional<std::pair<int, int>> TerminalEmulator::find_text(std::string_view utf8_text) const {
    for (int row = 1; row <= rows_; ++row) {
        std::string text = row_text(row);
        std::size_t at = text.find(utf8_text);
        if (at == std::string::npos) {
            continue;
        }
        int column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        }
        return std::pair{row, column};
    }
    return std::nullopt;
}

EmulatorCursor TerminalEmulator::cursor() const {
    EmulatorCursor cursor = cursor_state_;
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    cursor.row = position.row + 1;
    cursor.column = position.col + 1;
    return cursor;
}

std::string TerminalEmulator::take_replies() {
    std::string replies(vterm_output_get_buffer_current(vterm_), '\0');
    replies.resize(vterm_output_read(vterm_, replies.data(), replies.size()));
    return replies;
}

std::map<int, bool> private_modes(std::string_view bytes) {
    std::map<int, bool> modes;
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[' || bytes[i + 2] != '?') {
            continue;
        }
        std::size_t j = i + 3;
        std::vector<int> numbers{0};
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
            if (bytes[j] == ';') {
                numbers.push_back(0);
            } else {
                numbers.back() = numbers.back() * 10 + (bytes[j] - '0');
            }
            ++j;
        }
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

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

::testing::AssertionResult shows_cells(const TerminalEmulator& screen, const platform::CellGrid& cells,
                                       bool utf8) {
    for (int row = 1; row <= screen.rows(); ++row) {
        for (int column = 1; column <= screen.columns(); ++column) {
            ScreenCell cell = screen.cell(row, column);
            if (row > platform::screen_rows || column > platform::screen_columns) {
                if (cell.character != U' ') {
                    return ::testing::AssertionFailure() << "outside the model at " << row << "," << column
                                                         << ": U+" << hex(cell.character);
                }
                continue;
            }
            platform::Cell want = cells[platform::cell_index(row, column)];
            char32_t want_character =
                !utf8 ? static_cast<char32_t>(platform::cp437_ascii_stand_in(want.character))
                : want.character == 0 ? U' '
                                      : platform::cp437_unicode[want.character];
            if (cell.character != want_character) {
                return ::testing::AssertionFailure()
                       << "character at " << row << "," << column << ": U+" << hex(cell.character)
                       << " instead of U+" << hex(want_character) << " (code " << int{want.character} << ")";
            }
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
