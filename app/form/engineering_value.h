#pragma once
// A value typed on the command line, in engineering notation: a number
// with an SI prefix (100p, 1e3p, .5u), or an RKM code as printed on parts
// (4k7, 2u2, 4R7), then the unit of its quantity if wanted (100pF, 1MHz,
// 4k7ohm). Strict where the screens are forgiving: a text that is not
// wholly a value of the quantity asked for is refused, never read in part.

#include <cstdint>
#include <string_view>

#include "app/quantity.h"
#include "numbers/numeric.h"

namespace app {

// "a capacitance" and "F", for the refusal "'10mH' is not a capacitance (F)".
struct QuantityName {
    std::string_view with_article;
    std::string_view unit;
};
QuantityName quantity_name(Quantity quantity);

enum class ValueVerdict : std::uint8_t {
    accepted,
    not_the_quantity,  // not a value, or one of another quantity
    too_long,          // more characters than a screen field holds
    not_positive,      // zero or negative
    too_large,         // beyond the Single range: "Overflow", as on the screens
    too_small,         // not zero, yet below the smallest Single
};

struct ValueReading {
    ValueVerdict verdict = ValueVerdict::not_the_quantity;
    numbers::Single value = 0;  // in farads, henrys, hertz or ohms
};

// The longest value read, as the longest line a screen field takes.
inline constexpr std::size_t longest_value = 255;

// The number is read as the screens read a field, and a prefix scales it as
// the screens scale picofarads: the Double times power(10, n), in Extended,
// then stored as a Single. A plain number is stored as the screens store it.
ValueReading read_value(std::string_view text, Quantity quantity);

}  // namespace app
