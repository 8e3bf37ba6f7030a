#pragma once
// A value typed on the command line, in engineering notation: a number
// with an SI prefix (100p, 1e3p, .5u), or an RKM code as printed on parts
// (4k7, 2u2, 4R7), then the unit of its quantity if wanted (100pF, 1MHz,
// 4k7ohm). Strict where the screens are forgiving: a text that is not
// wholly a value of the quantity asked for is refused, never read in part.

#include <cstdint>
#include <string>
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
    // For --exact: the Double nearest the decimal number the text names,
    // a prefix scaled as the decimal it names whatever the scaling (see
    // DecimalNeed).
    numbers::Double decimal = 0;
    // That decimal as digits x 10^power when the digits are exact and no
    // exponent was typed; digits 0 otherwise.
    std::uint64_t digits = 0;
    int power = 0;
};

// The longest value read, as the longest line a screen field takes.
inline constexpr std::size_t longest_value = 255;


// Whether a reading's `decimal` is wanted (--exact and --json read it);
// without it, it is left 0 where it would cost a step of its own: for a
// prefix scaled as the screen scales it, or past 19 digits.
enum class DecimalNeed : std::uint8_t { needed, not_needed };

// Stored as the screens store a field: the Double that the screens' reader
// gives for the number, with a prefix the decimal number it names (196599k
// as 196599000), or scaled as above.
ValueReading read_value(std::string_view text, Quantity quantity, PrefixScaling scaling = PrefixScaling::decimal,
                        DecimalNeed need = DecimalNeed::needed);

}  // namespace app

namespace app {

// A digit, a point or a sign: where a number, not a prefix or a unit, may
// begin.
bool may_begin_number(char c);

// For a text that is not a value of the quantity: "; HINT: 'MENDED'" when
// mending one of the usual mistakes gives one (a blank inside, SPICE's
// meg, a prefix in the wrong case, a decimal comma), otherwise nothing.
std::string value_hint(std::string_view text, Quantity quantity);

}  // namespace app
