#pragma once
// The small text helpers the screens use.

#include <string>
#include <string_view>

namespace console {

// The first n characters (error 5 when n is negative).
std::string left_text(std::string_view text, long n);
// Only the letters A to Z change case.
std::string lower_text(std::string_view text);
bool texts_equal(std::string_view a, std::string_view b);
// The text from its first code that is not a blank (space, tab or line
// feed), as a field or a number is read.
std::string_view without_leading_blanks(std::string_view text);

}  // namespace console
