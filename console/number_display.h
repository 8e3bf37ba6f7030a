#pragma once
// The one text form in which numbers are shown: a sign column, at most 7
// (Single) or 15 (Double) significant digits, no zero before the point, no
// trailing zeros, E or D notation past the fixed range.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace console {

class Console;

// The characters of a number's text where they were formed, for a caller
// that copies them on: no string is made. Room for the longest text of a
// Double and a blank after it.
struct NumberChars {
    std::array<char, 24> chars{};
    std::size_t length = 0;

    std::string_view view() const { return {chars.data(), length}; }
};

NumberChars number_chars(float value);

std::string number_text(float value);
std::string number_text(double value);

// number_text(value) and one blank, printed as one item at the cursor.
void print_number(Console& console, float value);

}  // namespace console
