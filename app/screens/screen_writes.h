#pragma once
// What the screens are drawn with: a text at a position, the code page 437
// frame pieces, and the tables of steps the screens share.

#include <array>
#include <cstddef>
#include <string_view>

#include "console/screen_table.h"

namespace app {

// The code page 437 frame pieces and the ohm sign, each a text of one.
inline constexpr std::string_view double_horizontal = "\xCD";
inline constexpr std::string_view double_vertical = "\xBA";
inline constexpr std::string_view double_top_left = "\xC9";
inline constexpr std::string_view double_top_right = "\xBB";
inline constexpr std::string_view double_bottom_left = "\xC8";
inline constexpr std::string_view double_bottom_right = "\xBC";
inline constexpr std::string_view ohm_sign = "\xEA";

// The header row of the menu and the calculators: "ZOLB - VELMORAX" at
// columns 33 to 47.
inline constexpr std::string_view header_row =
    "                                ZOLB - VELMORAX                                 ";
static_assert(header_row.size() == 80 && header_row.find("ZOLB") == 32);

struct PlacedText {
    int row;
    std::string_view text;
};

// The longest rule and the longest run of blanks a screen has; each rule
// or blank run is the start of one.
inline constexpr std::string_view double_rule =
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";
inline constexpr std::string_view blank_row =
    "                                                                                ";
static_assert(double_rule.size() == 80 && blank_row.size() == 80);

constexpr std::string_view double_rule_of(int length) { return double_rule.substr(0, static_cast<std::size_t>(length)); }
constexpr std::string_view blanks(int length) { return blank_row.substr(0, static_cast<std::size_t>(length)); }

// ---- Tables the screens share -----------------------------------------------

using console::ScreenStep;

// The start of the main menu and of every calculator: the cyan screen, the
// header row and the status line on row 25, whose line end scrolls rows 1
// to 24 up one, so the header ends on row 1 and everything drawn after it
// lands where it is drawn.
constexpr std::array<ScreenStep, 5> screen_start(std::string_view status_line) {
    using namespace console::steps;
    return {colour(0, 3), clear(), colour(15, 1), line_at(2, 1, header_row), line_at(25, 1, status_line)};
}

// A frame's top or bottom edge: the rule from one column right of the left
// corner, then the two corners.
constexpr std::array<ScreenStep, 3> frame_edge(int row, int left, int right, int rule_length,
                                               std::string_view left_corner, std::string_view right_corner) {
    using console::steps::line_at;
    return {line_at(row, left + 1, double_rule_of(rule_length)), line_at(row, left, left_corner),
            line_at(row, right, right_corner)};
}

constexpr std::array<ScreenStep, 2> frame_sides(int row, int left, int right) {
    using console::steps::line_at;
    return {line_at(row, left, double_vertical), line_at(row, right, double_vertical)};
}

// The same text at one column of each of several rows.
template <std::size_t count>
constexpr std::array<ScreenStep, count> lines_at(const std::array<int, count>& rows, int column,
                                                 std::string_view text) {
    std::array<ScreenStep, count> all{};
    for (std::size_t i = 0; i < count; ++i) {
        all[i] = console::steps::line_at(rows[i], column, text);
    }
    return all;
}

template <std::size_t count>
constexpr std::array<ScreenStep, count> placed_at(const std::array<PlacedText, count>& lines, int column) {
    std::array<ScreenStep, count> all{};
    for (std::size_t i = 0; i < count; ++i) {
        all[i] = console::steps::line_at(lines[i].row, column, lines[i].text);
    }
    return all;
}

}  // namespace app
