#pragma once
// The one text form in which the screens show numbers: a sign column, at
// most 7 significant digits of a Single, no zero before the point, no
// trailing zeros, E notation past the fixed range.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace numbers {

// The characters of a number's text where they were formed, for a caller
// that copies them on: no string is made. Room for the longest text and a
// blank after it.
struct NumberChars {
    std::array<char, 24> chars{};
    std::size_t length = 0;

    std::string_view view() const { return {chars.data(), length}; }
};

NumberChars number_chars(float value);

// The shortest text that reads back as the same Single, in the style of
// printf's %g: plain from 1e-4 up to below 1e+06, otherwise d.ddde+XX. So
// 1589.9999, 1000, 0.00069115194, 1e+06, and 2.2714284e+10 where a plain
// 22714284032 would show digits that the Single does not hold.
NumberChars shortest_chars(float value);

// The same text for the Single nearest the Double nearest digits x
// 10^power, written from the digits themselves: digits below a million
// with no trailing zero, and that number from 1e-37 up to below 1e+38.
// Empty outside that. Within it, two such numbers lie further apart than
// a Single's interval of reading back, so none with fewer digits reads back
// as the same Single; the exhaustive check holds it against shortest_chars.
bool decimal_shortest_chars(std::uint32_t digits, int power, NumberChars& text);

// The same texts written in place, for a caller that puts a line together
// where it is sent from, with no copy on the way: a copy of a text just
// stored in smaller pieces waits for those stores. Each gives the end of the
// text and may store up to text_room bytes from `out` whatever the text's
// length.
inline constexpr std::size_t text_room = 24;

// number_chars's text without the blank of the sign column.
char* put_number_chars(char* out, float value);
char* put_shortest_chars(char* out, float value);
// nullptr, with nothing stored, where decimal_shortest_chars gives false.
char* put_decimal_shortest_chars(char* out, std::uint32_t digits, int power);

}  // namespace numbers
