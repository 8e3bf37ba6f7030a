#pragma once
// Frames shaped like the program's own screens, as the user sees them, built
// cell by cell for renderer tests and benchmarks (header only, so that
// benchmarks can use it without the test support library).

#include <string_view>

#include "platform/display.h"

namespace testing_support {

struct SampleFrame {
    platform::CellGrid cells{};
    int cursor_row = 1;
    int cursor_column = 1;
    platform::CursorShape cursor_shape = platform::CursorShape::hidden;

    platform::Frame frame() const {
        return platform::Frame{&cells, cursor_row, cursor_column, cursor_shape};
    }

    void fill(std::uint8_t attribute, std::uint8_t character = ' ') {
        cells.fill(platform::Cell{character, attribute});
    }
    void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        if (row >= 1 && row <= platform::screen_rows && column >= 1 && column <= platform::screen_columns) {
            cells[platform::cell_index(row, column)] = platform::Cell{character, attribute};
        }
    }
    void text(int row, int column, std::string_view bytes, std::uint8_t attribute) {
        for (char c : bytes) {
            put(row, column++, static_cast<std::uint8_t>(c), attribute);
        }
    }
    void repeat(int row, int column, int count, std::uint8_t character, std::uint8_t attribute) {
        for (int i = 0; i < count; ++i) {
            put(row, column + i, character, attribute);
        }
    }
    // A double-line box with its corners at (top, left) and (bottom, right).
    void box(int top, int left, int bottom, int right, std::uint8_t attribute) {
        repeat(top, left + 1, right - left - 1, 205, attribute);
        repeat(bottom, left + 1, right - left - 1, 205, attribute);
        put(top, left, 201, attribute);
        put(top, right, 187, attribute);
        put(bottom, left, 200, attribute);
        put(bottom, right, 188, attribute);
        for (int row = top + 1; row < bottom; ++row) {
            put(row, left, 186, attribute);
            put(row, right, 186, attribute);
        }
    }
};

// The title screen waiting for Enter (its status line has scrolled the rest
// up one row).
inline SampleFrame title_screen_frame() {
    SampleFrame s;
    s.fill(0x31);
    s.repeat(1, 1, 80, ' ', 0x1F);
    s.text(1, 39, "ZOLB", 0x1F);
    s.repeat(5, 21, 41, ' ', 0x1F);
    s.text(5, 37, "VELMORAX", 0x1F);
    s.text(6, 21, "     AC-circuit reactance calculator     ", 0x1F);
    s.box(4, 20, 7, 62, 0x1E);
    s.box(10, 20, 16, 62, 0x1E);
    for (int row : {5, 6, 7}) {
        s.repeat(row, 63, 2, ' ', 0x00);
    }
    s.repeat(8, 22, 43, ' ', 0x00);
    for (int row = 11; row <= 17; ++row) {
        s.repeat(row, 63, 2, ' ', 0x00);
    }
    s.repeat(17, 22, 43, ' ', 0x00);
    s.text(11, 21, "    This program computes capacitive, or ", 0x1F);
    s.text(12, 21, " inductive reactance provided frequency  ", 0x1F);
    s.text(13, 21, " and inductance/capacitance is known.    ", 0x1F);
    s.text(14, 21, " It will also find, inductance or        ", 0x1F);
    s.text(15, 21, " capacitance as the unknown value.       ", 0x1F);
    s.repeat(24, 1, 80, ' ', 0x1F);
    s.text(25, 1,
           "                            Press <ENTER> to continue.                          ",
           0x1F);
    s.cursor_row = 25;
    s.cursor_column = 55;
    s.cursor_shape = platform::CursorShape::underline;
    return s;
}

// The main menu waiting for a selection.
inline SampleFrame main_menu_frame() {
    SampleFrame s;
    s.fill(0x30);
    s.repeat(1, 1, 80, ' ', 0x1F);
    s.text(1, 33, "ZOLB - VELMORAX", 0x1F);
    s.box(5, 20, 7, 59, 0x1E);
    s.text(6, 21, "               MAIN MENU              ", 0x1E);
    for (int row = 8; row <= 20; row += 2) {
        s.repeat(row, 20, 40, ' ', 0x70);
    }
    for (int row = 6; row <= 20; ++row) {
        s.repeat(row, 60, 2, ' ', 0x00);
    }
    s.repeat(21, 22, 40, ' ', 0x00);
    s.text(9, 20, "   (1) Capacitive Reactance.            ", 0x70);
    s.text(11, 20, "   (2) Capacitance from reactance.      ", 0x70);
    s.text(13, 20, "   (3) Inductive Reactance.             ", 0x70);
    s.text(15, 20, "   (4) Inductance from reactance.       ", 0x70);
    s.text(17, 20, "   (5) End this program.                ", 0x70);
    s.text(19, 20, "       Selection is                     ", 0x70);
    s.repeat(19, 40, 3, ' ', 0x1F);
    s.repeat(24, 1, 80, ' ', 0x1F);
    s.text(25, 1,
           "                 Make a selection from the MAIN MENU then <ENTER>.              ",
           0x1F);
    s.cursor_row = 19;
    s.cursor_column = 41;
    s.cursor_shape = platform::CursorShape::underline;
    return s;
}

}  // namespace testing_support
