#pragma once
// The cells of the 80 by 25 text screen and the writes that reach them:
// glyphs in runs, the control codes that act, the line end that scrolls
// rows 1 to 24, row 25 and its function-key line. As an output it draws
// character output into the cells and shows them on the display.

#include <cstdint>
#include <string_view>

#include "console/output.h"
#include "platform/display.h"

namespace console {

using Cell = platform::Cell;
using CursorShape = platform::CursorShape;

struct TextScreen {
    platform::CellGrid cells{};
    int row = 1;
    int column = 1;  // 81: the row is full, the next glyph wraps first
    int foreground = 7;
    int background = 0;
    std::uint8_t attribute = 7;
    bool key_line_shown = false;
    CursorShape cursor_shape = CursorShape::hidden;
    CursorShape start_cursor_shape = CursorShape::underline;
};

inline constexpr int top_row = 1;
inline constexpr int scroll_bottom_row = 24;
inline constexpr int key_line_row = 25;
inline constexpr int last_column = 80;
inline constexpr int full_row_column = 81;

class ScreenCells final : public Output {
public:
    // display may be null: nothing is shown.
    explicit ScreenCells(platform::Display* display) : display_(display) {}

    // The cursor, the colours and the rest of the state; its cells may
    // still wait for a clear, so read them through settled().
    TextScreen& state() { return screen_; }
    const TextScreen& state() const { return screen_; }
    // The whole model, any pending clear done.
    const TextScreen& settled();

    // Every cell a space in the current attribute, row 25 the function-key
    // line while it is shown; the cursor to row 1, column 1.
    void clear();
    // Row 25 as the function-key line, or as spaces.
    void draw_key_line(bool shown);

    void put_chars(std::string_view codes) override;
    void new_line() override;
    void print_item(std::string_view text) override;
    void bell() override;
    void end_typed_line(std::string_view line) override;
    void write_standard_output(std::string_view text) override;
    bool take_recorded(const Screen& screen) override;
    void flush() override;

private:
    platform::CellGrid& grid();
    Cell* row_start(int row);
    void blank_rows(int first, int last);
    void keep_cursor_on_grid();
    void line_end();
    void write_glyphs(std::string_view glyphs);
    void tab();
    void cursor_right();
    void cursor_left();
    void cursor_up();
    void cursor_down();

    TextScreen screen_;
    platform::Display* display_;
    // A clear not yet written into the cells. Batch runs clear twice for
    // every calculation and never look at the cells, so the clear waits
    // until they are next reached.
    bool clear_pending_ = false;
    std::uint8_t clear_attribute_ = 7;
};

}  // namespace console
