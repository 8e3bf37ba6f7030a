#pragma once
// The program's own screens as the user sees them, for renderer tests and
// benchmarks: loaded from the golden screens under tests/data/screens
// (header only, so that benchmarks can use it without the test support
// library; their build names the data folder in VELMORAX_TEST_DATA).

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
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
};

namespace golden_file {

[[noreturn]] inline void unreadable(const std::string& path, std::string_view why) {
    throw std::runtime_error("golden screen " + path + ": " + std::string(why));
}

// The code point that starts at text[at], and at moved past it.
inline char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int trailing = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = trailing == 0 ? lead : lead & (0x3F >> trailing);
    for (int i = 0; i < trailing && at < text.size(); ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c;
}

// The part of a grid line "NN|...|" between the bars.
inline std::string_view grid_row(const std::vector<std::string>& lines, std::size_t index, const std::string& path) {
    if (index >= lines.size() || lines[index].size() < 4 || lines[index][2] != '|' || lines[index].back() != '|') {
        unreadable(path, "a grid row is missing");
    }
    return std::string_view(lines[index]).substr(3, lines[index].size() - 4);
}

inline std::size_t line_index(const std::vector<std::string>& lines, std::string_view heading, const std::string& path) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == heading) {
            return i;
        }
    }
    unreadable(path, "no line \"" + std::string(heading) + "\"");
}

// Reads the file that render_screen writes: the text grid, the colour grid
// with its legend, and the cursor position.
inline SampleFrame load(std::string_view name) {
    const std::string path = std::string(VELMORAX_TEST_DATA) + "/screens/" + std::string(name) + ".txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        unreadable(path, "cannot be opened");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Each grid follows its heading and the two lines of the column ruler.
    const std::size_t text_rows = line_index(lines, "text", path) + 3;
    const std::size_t colour_rows = line_index(lines, "colours", path) + 3;
    std::array<std::uint8_t, 256> attribute_of{};
    for (std::size_t i = line_index(lines, "legend", path) + 1; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
        // "  L = HH description"
        attribute_of[static_cast<unsigned char>(lines[i][2])] =
            static_cast<std::uint8_t>(std::stoi(lines[i].substr(6, 2), nullptr, 16));
    }
    SampleFrame s;
    for (int row = 1; row <= platform::screen_rows; ++row) {
        const std::string_view text = grid_row(lines, text_rows + static_cast<std::size_t>(row) - 1, path);
        const std::string_view colours = grid_row(lines, colour_rows + static_cast<std::size_t>(row) - 1, path);
        std::size_t at = 0;
        for (int column = 1; column <= platform::screen_columns; ++column) {
            if (at >= text.size() || static_cast<std::size_t>(column) > colours.size()) {
                unreadable(path, "a row is short");
            }
            const std::optional<std::uint8_t> code = platform::cp437_from_unicode(next_code_point(text, at));
            if (!code) {
                unreadable(path, "a character outside code page 437");
            }
            s.put(row, column, *code, attribute_of[static_cast<unsigned char>(colours[static_cast<std::size_t>(column) - 1])]);
        }
    }
    if (std::sscanf(lines.back().c_str(), "cursor row %d, column %d", &s.cursor_row, &s.cursor_column) != 2) {
        unreadable(path, "no cursor line");
    }
    return s;
}

}  // namespace golden_file

// The title screen waiting for Enter (its status line has scrolled the rest
// up one row).
inline SampleFrame title_screen_frame() {
    SampleFrame s = golden_file::load("title_screen");
    s.cursor_shape = platform::CursorShape::underline;
    return s;
}

// The main menu waiting for a selection.
inline SampleFrame main_menu_frame() {
    SampleFrame s = golden_file::load("main_menu");
    s.cursor_shape = platform::CursorShape::underline;
    return s;
}

}  // namespace testing_support
