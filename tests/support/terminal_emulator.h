#pragma once
// A real terminal emulator (libvterm) for tests: feed it the bytes a program
// or the renderer sent, then read back what a user would see: each cell's
// character and colours, the cursor, the bell, lines scrolled off the top.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display.h"

struct VTerm;
struct VTermScreen;

namespace testing_support {

// One cell as the emulator shows it. Colours are palette indexes 0 to 255
// as the emulator holds them (SGR 30-37 give 0-7, 90-97 give 8-15); -1 is
// the terminal's default colour, -2 a direct RGB colour.
struct ScreenCell {
    char32_t character = U' ';  // a blank cell reads as U+0020
    int width = 1;
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

struct PcColours {
    int foreground = 7;  // 0 to 15
    int background = 0;  // 0 to 7
    bool blink = false;
    friend bool operator==(const PcColours&, const PcColours&) = default;
};

// The PC colours a cell shows; empty when it shows a colour outside the PC
// palette (the terminal's default colour, RGB, reverse video, a bright
// background).
std::optional<PcColours> pc_colours(const ScreenCell& cell);
// The same for a model attribute byte.
PcColours pc_colours(std::uint8_t attribute);

enum class EmulatorCursorShape { block, underline, bar };

struct EmulatorCursor {
    int row = 1;  // 1-based
    int column = 1;
    bool visible = true;
    bool blinking = true;
    EmulatorCursorShape shape = EmulatorCursorShape::block;
};

class TerminalEmulator {
public:
    TerminalEmulator(int rows, int columns, bool utf8 = true);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    // The Linux console shows bold foregrounds 0-7 as the bright ones.
    void set_bold_is_bright(bool bright);
    // Off: the terminal has no back-colour erase (GNU screen by default):
    // erased, inserted and scrolled-in cells take the default colours
    // instead of the current background. Not modelled: the scroll after
    // writing the last column of the bottom row with auto-wrap on, and
    // 8-bit C1 controls.
    void set_back_colour_erase(bool erase_in_colour);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Rows and columns count from 1.
    ScreenCell cell(int row, int column) const;
    // The characters of a row as UTF-8, every column, blanks included.
    std::string row_text(int row) const;
    // The same without trailing blanks.
    std::string row_text_trimmed(int row) const;
    // Row and column (1-based) where `utf8_text` starts, searching row by row.
    std::optional<std::pair<int, int>> find_text(std::string_view utf8_text) const;

    EmulatorCursor cursor() const;
    int bells() const { return bells_; }
    int lines_scrolled_off() const { return lines_scrolled_off_; }
    bool alternate_screen_used() const { return alternate_screen_used_; }

    // Bytes the emulator itself sends back (answers to queries).
    std::string take_replies();

private:
    friend struct EmulatorCallbacks;
    enum class Scan { ground, escape, csi };

    void feed_without_back_colour_erase(std::string_view bytes);
    void feed_in_default_colours(std::string_view sequence);

    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_;
    int columns_;
    int bells_ = 0;
    int lines_scrolled_off_ = 0;
    bool alternate_screen_used_ = false;
    bool back_colour_erase_ = true;
    Scan scan_ = Scan::ground;
    std::string held_;  // an escape sequence not yet complete
    EmulatorCursor cursor_state_;
};

// Which part of the 80x25 model a terminal of some size shows, worked out
// independently of the renderer to check it. At least 25 rows and 80
// columns show the model at the top left. Fewer rows: the last row shows
// row 25 and the rows above a window on rows 1 to 24 (one row: a window on
// all 25). Fewer columns: a window on columns 1 to 80. The windows start
// lowest and leftmost. Only a shown cursor moves them: the rows window to
// the lowest place that holds it, the columns window to the leftmost, or,
// while the cursor stays on the row they were last moved for, as little as
// keeps it in view.
class ExpectedView {
public:
    ExpectedView(int rows, int columns);

    // The cursor of the next frame (column 81 counts as 80).
    void follow(int cursor_row, int cursor_column, bool cursor_shown);

    // The model cell that a terminal cell shows; empty for none.
    std::optional<std::pair<int, int>> model_cell(int row, int column) const;
    // The terminal cell that shows a model cell; empty when it is not shown.
    std::optional<std::pair<int, int>> terminal_cell(int model_row, int model_column) const;

private:
    std::vector<int> shown_rows_;  // the model row on each terminal row
    int window_rows_;              // how many of them move with the cursor
    int shown_columns_;
    int left_ = 1;
    int left_decided_on_row_ = 0;
};

// The last setting of each DEC private mode (CSI ? n h / l) in a byte
// stream: 7 auto-wrap, 25 cursor visible, 47/1047/1049 alternate screen.
std::map<int, bool> private_modes(std::string_view bytes);

// Whether the emulator shows exactly these model cells (character as code
// page 437 in UTF-8 or as its ASCII stand-in, colours, blink) as `view`
// places them, and blanks in the terminal's default colours outside the
// model; the first difference otherwise.
::testing::AssertionResult shows_view(const TerminalEmulator& screen, const platform::CellGrid& cells,
                                      const ExpectedView& view, bool utf8 = true);
// Whether every cell below terminal row `model_rows` or right of column 80
// is a blank in the terminal's default colours; the first that is not
// otherwise.
::testing::AssertionResult beyond_the_screen_untouched(const TerminalEmulator& screen, int model_rows);
// The same as shows_view with the windows of a smaller terminal where they start.
::testing::AssertionResult shows_cells(const TerminalEmulator& screen, const platform::CellGrid& cells,
                                       bool utf8 = true);

// UTF-8 encoding of one code point.
std::string utf8_of(char32_t character);

}  // namespace testing_support
