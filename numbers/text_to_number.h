#pragma once
// Typed text to a Double, by the forgiving grammar of line input's numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace numbers {

// Reads as much of the text as forms a number; text without one gives 0.
// Raises error 6 beyond the Double range and error 13 for a refused type mark.
double text_to_number(std::string_view text);

// The Double text_to_number gives for a decimal number with its point moved
// `power_of_ten` places to the right: 4.7 and 3 give what 4700 gives.
double scaled_text_to_number(std::string_view text, int power_of_ten);

// nearest_double where one multiply or divide does not give it.
double nearest_double_by_text(std::uint64_t mantissa, int power);

// Every power of ten up to 10^22 is a double exactly, and so is every whole
// number up to 2^53.
inline constexpr std::array exact_powers_of_ten{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
inline constexpr std::uint64_t exact_mantissa_limit = std::uint64_t{1} << 53;

// The Double nearest mantissa x 10^power, as text_to_number reads a number
// of those digits: error 6 beyond the Double range, 0 below it. The one
// exact-decimal path of the screens' reader and the form, and inline, as
// nearly every number typed takes it: where the mantissa and the power of
// ten are both exact Doubles, one correctly rounded multiply or divide is
// already the nearest Double.
inline double nearest_double(std::uint64_t mantissa, int power) {
    const auto power_magnitude = static_cast<std::size_t>(power < 0 ? -power : power);
    if (mantissa <= exact_mantissa_limit && power_magnitude < exact_powers_of_ten.size()) {
        const auto exact_mantissa = static_cast<double>(mantissa);
        const double power_of_ten = exact_powers_of_ten[power_magnitude];
        return power >= 0 ? exact_mantissa * power_of_ten : exact_mantissa / power_of_ten;
    }
    return nearest_double_by_text(mantissa, power);
}

// without_leading_blanks for any text, scanned whatever its start.
std::string_view without_leading_blanks_scanned(std::string_view text);

// The text from its first code that is not a blank (space, tab or line
// feed), as a field or a number is read. Every blank is a control code or
// the space: a text that starts above them, as nearly every one does, is
// kept whole at one comparison, without a call.
inline std::string_view without_leading_blanks(std::string_view text) {
    if (text.empty() || static_cast<unsigned char>(text.front()) > ' ') {
        return text;
    }
    return without_leading_blanks_scanned(text);
}

}  // namespace numbers
