#pragma once
// The shortest decimal of a Single: the fewest significant digits that read
// back (rounded to nearest, ties to even) as the same Single, and of those
// the one nearest its exact value, a tie going to the even last digit.

#include <cstdint>

namespace numbers {

// digits x 10^exponent, digits without trailing zeros (at most nine of
// them).
struct ShortestDecimal {
    std::uint32_t digits = 0;
    int exponent = 0;
};

// For a positive finite Single, not zero.
ShortestDecimal shortest_decimal(float magnitude);

}  // namespace numbers
