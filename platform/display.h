#pragma once
// What the console layer needs from a display: show a grid of cells with a
// cursor, and sound the bell. The terminal renderer and the in-memory test
// display both implement it.

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

// One screen position: a code page 437 character and a PC attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Row-major, row 1 column 1 at index 0.
using CellGrid = std::array<Cell, static_cast<std::size_t>(screen_rows) * screen_columns>;

inline constexpr std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * screen_columns + static_cast<std::size_t>(column - 1);
}

enum class CursorShape : std::uint8_t { hidden, underline, half_block };

// What the display is asked to show. cursor_column may be 81 (a full row);
// a display shows such a cursor on column 80.
struct Frame {
    const CellGrid* cells = nullptr;
    int cursor_row = 1;
    int cursor_column = 1;
    CursorShape cursor_shape = CursorShape::hidden;
};

class Display {
public:
    virtual ~Display() = default;
    // Bring the display up to date with the frame. Called before every wait
    // for a key, before the bell and at the end of the run.
    virtual void present(const Frame& frame) = 0;
    // Sound the bell (after present, so the bell follows what it refers to).
    virtual void bell() = 0;
};

}  // namespace platform
