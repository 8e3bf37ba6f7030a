#pragma once
// Small helpers the screens are drawn with: a text at a position, and the
// code page 437 frame pieces.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"

namespace app {

inline constexpr std::uint8_t double_horizontal = 205;
inline constexpr std::uint8_t double_vertical = 186;
inline constexpr std::uint8_t double_top_left = 201;
inline constexpr std::uint8_t double_top_right = 187;
inline constexpr std::uint8_t double_bottom_left = 200;
inline constexpr std::uint8_t double_bottom_right = 188;
inline constexpr std::uint8_t ohm_sign = 234;

// The header row of the menu and the calculators: "ZOLB - VELMORAX" at
// columns 33 to 47.
inline constexpr std::string_view header_row =
    "                                ZOLB - VELMORAX                                 ";
static_assert(header_row.size() == 80 && header_row.find("ZOLB") == 32);

struct PlacedText {
    int row;
    std::string_view text;
};

// locate, then print_line: the cursor ends on the next row.
inline void print_at(int row, int column, std::string_view text) {
    console::locate(row, column);
    console::print_line(text);
}

// One code as a text of one character, without building a string.
inline std::string_view code_text(const std::uint8_t& code) { return {reinterpret_cast<const char*>(&code), 1}; }

inline void print_char_at(int row, int column, std::uint8_t code) { print_at(row, column, code_text(code)); }

// The longest rule a frame has, made once; each rule is its start.
inline constexpr std::array<char, 80> double_rule = [] {
    std::array<char, 80> rule{};
    rule.fill(static_cast<char>(double_horizontal));
    return rule;
}();

inline std::string_view double_rule_of(int length) {
    return {double_rule.data(), static_cast<std::size_t>(length)};
}

// A frame's top or bottom edge: the rule from one column right of the left
// corner, then the two corners.
inline void draw_frame_edge(int row, int left, int right, int rule_length, std::uint8_t left_corner,
                            std::uint8_t right_corner) {
    print_at(row, left + 1, double_rule_of(rule_length));
    print_char_at(row, left, left_corner);
    print_char_at(row, right, right_corner);
}

inline void draw_frame_sides(int row, int left, int right) {
    print_char_at(row, left, double_vertical);
    print_char_at(row, right, double_vertical);
}

}  // namespace app
