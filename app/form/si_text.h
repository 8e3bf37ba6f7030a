#pragma once
// A result in engineering notation for --si: a mantissa from 1 to below
// 1000 with the prefix of its power of a thousand and the unit's symbol,
// "1.59 kΩ". Beyond the prefixes (below 1 f, from 1000 G) the exponent is
// written out instead: "1.5e-20 F".

#include <string>

#include "app/quantity.h"

namespace app {

inline constexpr int default_si_digits = 6;

// `value` positive and finite, rounded once to `digits` significant digits
// (1 to 17), trailing zeros dropped as %g drops them. Outside UTF-8, µ is
// written u and Ω ohm.
void append_si_text(std::string& out, double value, Quantity quantity, int digits, bool utf8);

}  // namespace app
