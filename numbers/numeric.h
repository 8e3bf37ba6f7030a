#pragma once
// The numeric model: Single, Double and Extended, checked arithmetic that
// raises run-time errors instead of producing infinities or NaNs, and the
// one rounding into a Single, to_single.

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace numbers {

using Single = float;
using Double = double;
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended needs a 64-bit significand");

// Rounding to nearest, 64-bit precision. Called once at start.
void set_floating_point_environment();

// The raising of the operations below, kept out of line.
namespace numeric_errors {
[[noreturn]] void extended_out_of_range();
[[noreturn]] void divided_by_zero(bool zero_by_zero);
[[noreturn]] void unordered_comparison();
[[noreturn]] void single_out_of_range();
}  // namespace numeric_errors

// Conditions are found from the results, not from the sticky flags: with
// finite operands an infinite result is an overflow and a NaN an invalid
// operation. That needs no traps and no flag bookkeeping, and does not
// depend on anything left in the flags by earlier code. Operands are
// checked the same way, so that nothing infinite ever enters.
inline Extended checked(Extended value) {
    if (!std::isfinite(value)) {
        numeric_errors::extended_out_of_range();
    }
    return value;
}

// Each operand is taken exactly; the result is rounded once to Extended.
// Invalid operations and overflow raise error 6, a finite non-zero value
// divided by zero raises error 11. Inline: an Extended handed to a call
// goes through memory, and reading it back costs more than the operation.
// An infinite or undefined operand of a sum or a product always makes its
// result so, and raises the same error there: only the result is checked.
inline Extended add(Extended a, Extended b) { return checked(a + b); }
inline Extended multiply(Extended a, Extended b) { return checked(a * b); }
inline Extended divide(Extended a, Extended b) {
    checked(a);
    checked(b);
    if (b == 0) {
        numeric_errors::divided_by_zero(a == 0);
    }
    return checked(a / b);
}

// Compares exactly; -0 equals 0.
inline std::partial_ordering compare(Extended a, Extended b) {
    if (std::isnan(a) || std::isnan(b)) {
        numeric_errors::unordered_comparison();
    }
    if (a < b) {
        return std::partial_ordering::less;
    }
    if (a > b) {
        return std::partial_ordering::greater;
    }
    return std::partial_ordering::equivalent;
}

// Rounds to a Single, ties to even; error 6 from 2^128 - 2^103 on, gradual
// underflow below 2^-126 without an error. The conversion rounds once, from
// 64 to 24 bits (or to the subnormal precision), and overflows exactly when
// the value rounded with an unbounded exponent reaches 2^128.
inline Single to_single(Extended value) {
    // Checked on the Single, which costs less: it is infinite or undefined
    // when the value was, or when it was too large.
    const auto result = static_cast<Single>(value);
    if (!std::isfinite(result)) {
        checked(value);
        numeric_errors::single_out_of_range();
    }
    return result;
}

Extended power(Extended base, Extended exponent);

// power(10, exponent) for -24..24, worked out once for each: a screen that
// scales every value typed by one asks for the same few again and again.
Extended power_of_ten(int exponent);

// Ties to even; error 6 outside -32768..32767.
std::int16_t round_to_integer(Extended value);

}  // namespace numbers
