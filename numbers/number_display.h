#pragma once
// The one text form in which the screens show numbers: a sign column, at
// most 7 significant digits of a Single, no zero before the point, no
// trailing zeros, E notation past the fixed range.

#include <array>
#include <cstddef>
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

}  // namespace numbers
