#pragma once
// The numeric model: Single, Double and Extended, checked arithmetic that
// raises run-time errors instead of producing infinities or NaNs, and the
// one rounding into a Single, to_single.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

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

namespace detail {

template <typename Number>
std::partial_ordering compare_exactly(Number a, Number b) {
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

template <typename Wide>
Single rounded_to_single(Wide value) {
    // Checked on the Single, which costs less: it is infinite or undefined
    // when the value was, or when it was too large.
    const auto result = static_cast<Single>(value);
    if (!std::isfinite(result)) {
        checked(value);
        numeric_errors::single_out_of_range();
    }
    return result;
}

}  // namespace detail

// Compares exactly; -0 equals 0.
inline std::partial_ordering compare(Extended a, Extended b) { return detail::compare_exactly(a, b); }

// The same for two Singles, without widening them: an Extended compares
// as its Singles do.
inline std::partial_ordering compare_singles(Single a, Single b) { return detail::compare_exactly(a, b); }

// Rounds to a Single, ties to even; error 6 from 2^128 - 2^103 on, gradual
// underflow below 2^-126 without an error. The conversion rounds once, from
// 64 to 24 bits (or to the subnormal precision), and overflows exactly when
// the value rounded with an unbounded exponent reaches 2^128.
inline Single to_single(Extended value) { return detail::rounded_to_single(value); }

// The same from a Double, which an Extended holds exactly: one rounding of
// the same value, with the same errors.
inline Single to_single(Double value) { return detail::rounded_to_single(value); }

// A Single from a Double `near` that lies within three units of its last
// place of a value x, where x rounded once to Extended and then to a Single
// gives the same Single as near does; nothing where that is not certain.
// The Single's rounding boundaries lie halfway between two Singles, where
// the 29 bits of a normal Double below a Single's precision read 1 and 28
// zeros. Unless near's read within four of that, x, near and x in Extended
// (within 2^-11 of a unit of x) all lie on one side of every boundary, and
// round to one Single. Nothing below the normal Singles, where the
// precision is less, nor from 2^127 on, where rounding may overflow.
inline std::optional<Single> single_if_clear(Double near) {
    constexpr unsigned lowest_exponent = 1023 - 126;
    constexpr unsigned highest_exponent = 1023 + 126;
    constexpr std::uint64_t below_single = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 28;
    constexpr std::uint64_t margin = 4;
    const auto bits = std::bit_cast<std::uint64_t>(near);
    const auto exponent = static_cast<unsigned>(bits >> 52) & 0x7FFU;
    if (exponent - lowest_exponent > highest_exponent - lowest_exponent ||
        (bits & below_single) - (half - margin) <= 2 * margin) {
        return std::nullopt;
    }
    return static_cast<Single>(near);
}

// to_single(divide(a, multiply(b, c))), in Double where that gives the
// same Single: b x c is exact in a Double (48 bits at most, within its
// range), and a over it within half a unit. Zero, infinite or undefined
// operands give no normal Double, and are left to the Extended steps.
inline Single single_quotient(Single a, Single b, Single c) {
    if (const std::optional<Single> quick = single_if_clear(Double{a} / (Double{b} * c))) {
        return *quick;
    }
    return to_single(divide(a, multiply(b, c)));
}

// to_single(multiply(multiply(a, b), c)) the same way: a x b is exact, the
// product with c within half a unit.
inline Single single_product(Single a, Single b, Single c) {
    if (const std::optional<Single> quick = single_if_clear(Double{a} * b * c)) {
        return *quick;
    }
    return to_single(multiply(multiply(a, b), c));
}

Extended power(Extended base, Extended exponent);

// power(10, exponent) for -24..24, worked out once for each: a screen that
// scales every value typed by one asks for the same few again and again.
Extended power_of_ten(int exponent);

// Ties to even; error 6 outside -32768..32767.
std::int16_t round_to_integer(Extended value);

}  // namespace numbers
