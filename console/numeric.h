#pragma once
// The numeric model: Single, Double and Extended, checked arithmetic that
// raises run-time errors instead of producing infinities or NaNs, and the
// one rounding into a Single, to_single.

#include <compare>
#include <cstdint>
#include <limits>

namespace console {

using Single = float;
using Double = double;
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended needs a 64-bit significand");

// Rounding to nearest, 64-bit precision. Called once at start.
void set_floating_point_environment();

// Each operand is taken exactly; the result is rounded once to Extended.
// Invalid operations and overflow raise error 6, a finite non-zero value
// divided by zero raises error 11.
Extended add(Extended a, Extended b);
Extended subtract(Extended a, Extended b);
Extended multiply(Extended a, Extended b);
Extended divide(Extended a, Extended b);

// Compares exactly; -0 equals 0.
std::partial_ordering compare(Extended a, Extended b);

// Rounds to a Single, ties to even; error 6 from 2^128 - 2^103 on, gradual
// underflow below 2^-126 without an error.
Single to_single(Extended value);

Extended power(Extended base, Extended exponent);

// Ties to even; error 6 outside -32768..32767.
std::int16_t round_to_integer(Extended value);

}  // namespace console
