#pragma once
// Typed text to a Double, by the forgiving grammar of line input's numbers,
// and the small text helpers the screens use.

#include <string>
#include <string_view>

namespace console {

// Reads as much of the text as forms a number; text without one gives 0.
// Raises error 6 beyond the Double range and error 13 for a refused type mark.
double text_to_number(std::string_view text);

// The first n characters (error 5 when n is negative).
std::string left_text(std::string_view text, long n);
std::string upper_text(std::string_view text);
std::string lower_text(std::string_view text);
bool texts_equal(std::string_view a, std::string_view b);
// n copies of the low eight bits of code (error 5 when n is negative).
std::string repeat_char(long n, int code);

}  // namespace console
