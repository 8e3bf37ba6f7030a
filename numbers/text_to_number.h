#pragma once
// Typed text to a Double, by the forgiving grammar of line input's numbers.

#include <string_view>

namespace numbers {

// Reads as much of the text as forms a number; text without one gives 0.
// Raises error 6 beyond the Double range and error 13 for a refused type mark.
double text_to_number(std::string_view text);

// The text from its first code that is not a blank (space, tab or line
// feed), as a field or a number is read.
std::string_view without_leading_blanks(std::string_view text);

}  // namespace numbers
