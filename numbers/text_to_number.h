#pragma once
// Typed text to a Double, by the forgiving grammar of line input's numbers.

#include <cstdint>
#include <string_view>

namespace numbers {

// Reads as much of the text as forms a number; text without one gives 0.
// Raises error 6 beyond the Double range and error 13 for a refused type mark.
double text_to_number(std::string_view text);

// The Double text_to_number gives for a decimal number with its point moved
// `power_of_ten` places to the right: 4.7 and 3 give what 4700 gives.
double scaled_text_to_number(std::string_view text, int power_of_ten);

// The Double nearest mantissa x 10^power, as text_to_number reads a number
// of those digits: error 6 beyond the Double range, 0 below it. Where the
// mantissa and the power of ten are both exact Doubles (a mantissa up to
// 2^53, a power up to 22 either way) one multiply or divide gives it.
double nearest_double(std::uint64_t mantissa, int power);

// The text from its first code that is not a blank (space, tab or line
// feed), as a field or a number is read.
std::string_view without_leading_blanks(std::string_view text);

}  // namespace numbers
