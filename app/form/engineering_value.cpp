// The grammar, read from the left:
//
//   value  = number [prefix] [unit]  |  rkm [unit]  |  rkm-R
//   number = [sign] (digits ["." digits*] | "." digits) [("e" | "E") [sign] digits]
//   rkm    = [sign] digits* marker digits     marker: a prefix letter
//   rkm-R  = [sign] digits* ("R" | "r") digits    (a reactance only)
//   prefix = f p n u µ μ m k K M G         (case-sensitive; K is kilo too)
//   unit   = F | H | Hz | Ω Ω ohm ohms R   (of the quantity; any case)
//
// The prefix is taken before the unit, so 100f is 100 fF and 100F is
// 100 F. In 4R7 the R is both the point and the ohm, so no unit follows.

#include "app/form/engineering_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "numbers/run_time_error.h"
#include "numbers/text_to_number.h"

namespace app {

namespace {

using namespace std::string_view_literals;

struct Prefix {
    std::string_view symbol;
    int power;  // of ten
};

// µ is the micro sign U+00B5, μ the Greek mu U+03BC, both as UTF-8.
constexpr std::array prefixes{
    Prefix{"f"sv, -15}, Prefix{"p"sv, -12}, Prefix{"n"sv, -9}, Prefix{"u"sv, -6},
    Prefix{"\xC2\xB5"sv, -6}, Prefix{"\xCE\xBC"sv, -6}, Prefix{"m"sv, -3}, Prefix{"k"sv, 3},
    Prefix{"K"sv, 3}, Prefix{"M"sv, 6}, Prefix{"G"sv, 9},
};

struct UnitSpelling {
    Quantity quantity;
    std::string_view spelling;  // lower case; Ω is U+03A9 and U+2126
};

constexpr std::array unit_spellings{
    UnitSpelling{Quantity::capacitance, "f"sv},     UnitSpelling{Quantity::inductance, "h"sv},
    UnitSpelling{Quantity::frequency, "hz"sv},      UnitSpelling{Quantity::reactance, "\xCE\xA9"sv},
    UnitSpelling{Quantity::reactance, "\xE2\x84\xA6"sv}, UnitSpelling{Quantity::reactance, "ohm"sv},
    UnitSpelling{Quantity::reactance, "ohms"sv},    UnitSpelling{Quantity::reactance, "r"sv},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view text, std::string_view lower_case) {
    if (text.size() != lower_case.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lower_case[i]) {
            return false;
        }
    }
    return true;
}

bool is_unit_of(std::string_view text, Quantity quantity) {
    return std::ranges::any_of(unit_spellings, [&](const UnitSpelling& unit) {
        return unit.quantity == quantity && equal_ignoring_case(text, unit.spelling);
    });
}

// Each prefix begins with a byte of its own: one plus its place in the
// table, for each first byte.
constexpr std::array<std::uint8_t, 256> prefix_by_first_byte = [] {
    std::array<std::uint8_t, 256> table{};
    std::uint8_t place = 0;
    for (const Prefix& prefix : prefixes) {
        table[static_cast<unsigned char>(prefix.symbol[0])] = ++place;
    }
    return table;
}();
static_assert([] {
    int marked = 0;
    for (const std::uint8_t entry : prefix_by_first_byte) {
        marked += entry != 0 ? 1 : 0;
    }
    return marked == static_cast<int>(prefixes.size());
}());

inline const Prefix* prefix_at_start(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    const std::uint8_t entry = prefix_by_first_byte[static_cast<unsigned char>(text[0])];
    if (entry == 0) {
        return nullptr;
    }
    const Prefix& prefix = prefixes[entry - 1];
    return prefix.symbol.size() == 1 || text.starts_with(prefix.symbol) ? &prefix : nullptr;
}

// The numeric model's power of ten for a prefix, and the Double nearest it.
struct PrefixPower {
    numbers::Extended power;
    numbers::Double nearest;
};

// Worked out once for each prefix, before the program starts: the
// processor's rounding is then already to nearest with 64 bits, as the run
// sets it again. No guard is tested on each value, and none of the
// working out is kept in the reading of one.
const std::array<PrefixPower, prefixes.size()> prefix_powers = [] {
    std::array<PrefixPower, prefixes.size()> result{};
    auto* entry = result.begin();
    for (const Prefix& each : prefixes) {
        const numbers::Extended power = numbers::power(10, each.power);
        *entry++ = {power, static_cast<numbers::Double>(power)};
    }
    return result;
}();

const PrefixPower& power_of_ten(const Prefix& prefix) {
    return prefix_powers[static_cast<std::size_t>(&prefix - prefixes.data())];
}

// to_single(multiply(typed, power)), through the power's nearest Double
// where that is certain to give the same Single: that Double is within
// 2^-53 of the power, so its product with typed, rounded, is within one and
// a half units of its last place of typed x power.
numbers::Single scaled_as_the_screen_scales(numbers::Double typed, const PrefixPower& scale) {
    if (const std::optional<numbers::Single> quick = numbers::single_if_clear(typed * scale.nearest)) {
        return *quick;
    }
    return numbers::to_single(numbers::multiply(typed, scale.power));
}

// Up to 19 digits make a whole number that 64 bits hold exactly.
constexpr int exact_digits = 19;

// A cursor over the text, byte by byte. The mantissa's digits are gathered
// as they are passed over, so that a short one needs no second reading.
struct Reader {
    std::string_view text;
    std::size_t position = 0;
    // The mantissa's digits as a whole number; past 19 of them it wraps,
    // and it is used only while there are at most 19.
    std::uint64_t mantissa = 0;
    int mantissa_digits = 0;

    bool at_end() const { return position == text.size(); }
    char peek() const { return at_end() ? '\0' : text[position]; }
    std::string_view rest() const { return text.substr(position); }

    // The count of digits passed over.
    std::size_t skip_digits() {
        const std::size_t start = position;
        while (!at_end() && is_digit(text[position])) {
            ++position;
        }
        return position - start;
    }
    std::size_t skip_mantissa_digits() {
        const std::size_t start = position;
        std::uint64_t gathered = mantissa;
        for (; !at_end(); ++position) {
            const unsigned digit = static_cast<unsigned char>(text[position]) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            gathered = gathered * 10 + digit;
        }
        mantissa = gathered;
        mantissa_digits += static_cast<int>(position - start);
        return position - start;
    }
    bool skip(char c) {
        if (peek() != c) {
            return false;
        }
        ++position;
        return true;
    }
    bool skip_sign() { return skip('+') || skip('-'); }
};

// What the notation says, before any arithmetic: the number in the screens'
// grammar, its power of ten, whether it is zero or negative as written.
struct Notation {
    std::string_view number;  // as text_to_number reads it: 4k7 becomes 4.7
    const Prefix* prefix = nullptr;
    bool negative = false;
    bool nonzero_digit = false;
    // The number as a whole number over a power of ten, when both are exact.
    bool exact = false;
    bool long_mantissa = false;  // more digits than 64 bits hold

    std::uint64_t mantissa = 0;
    int fraction_digits = 0;
};

// Whether the digits before any exponent are not all zeros, for a mantissa
// too long to be gathered.
bool has_nonzero_digit(std::string_view number) {
    const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
    return mantissa.find_first_of("123456789") != std::string_view::npos;
}

// Once the number is read and notation.number set.
void take_mantissa(const Reader& in, std::size_t fraction_digits, bool exponent, Notation& notation) {
    const bool gathered = in.mantissa_digits <= exact_digits;
    notation.nonzero_digit = gathered ? in.mantissa != 0 : has_nonzero_digit(notation.number);
    notation.exact = !exponent && gathered;
    notation.long_mantissa = !gathered;
    notation.mantissa = in.mantissa;
    notation.fraction_digits = static_cast<int>(fraction_digits);
}

// The rest after the number: an optional prefix, then an optional unit.
bool read_prefix_and_unit(std::string_view rest, const Prefix* prefix, Quantity quantity, Notation& notation) {
    notation.prefix = prefix;
    if (prefix != nullptr) {
        rest.remove_prefix(prefix->symbol.size());
    }
    return rest.empty() || is_unit_of(rest, quantity);
}

// Where an RKM code is written again as the screens' number: never longer
// than the value.
using RkmNumber = std::array<char, longest_value>;

// An RKM code from its marker on: the marker stands for the point, and a
// prefix letter scales the value besides.
bool read_rkm(Reader in, const Prefix* prefix, std::string_view sign_and_whole, Quantity quantity,
              Notation& notation, RkmNumber& rkm_number) {
    const bool ohm_marker = prefix == nullptr;  // R or r, checked by the caller
    in.position += ohm_marker ? 1 : prefix->symbol.size();
    const std::size_t fraction_start = in.position;
    const std::size_t fraction_digits = in.skip_mantissa_digits();
    if (fraction_digits == 0) {
        return false;
    }
    const std::string_view fraction = in.text.substr(fraction_start, fraction_digits);
    char* const out = rkm_number.data();
    sign_and_whole.copy(out, sign_and_whole.size());
    out[sign_and_whole.size()] = '.';
    fraction.copy(out + sign_and_whole.size() + 1, fraction.size());
    notation.number = {out, sign_and_whole.size() + 1 + fraction.size()};
    take_mantissa(in, fraction_digits, false, notation);
    if (ohm_marker) {
        return quantity == Quantity::reactance && in.at_end();
    }
    notation.prefix = prefix;
    return in.at_end() || is_unit_of(in.rest(), quantity);
}

// A prefix letter, or R, with a digit after it.
bool starts_rkm(const Reader& in, const Prefix* prefix) {
    const std::string_view rest = in.rest();
    const std::size_t marker = prefix != nullptr ? prefix->symbol.size() : 1;
    const bool ohm_marker = prefix == nullptr && (in.peek() == 'R' || in.peek() == 'r');
    return (prefix != nullptr || ohm_marker) && marker < rest.size() && is_digit(rest[marker]);
}

// False when the text is not wholly a value of the quantity.
bool read_notation(std::string_view text, Quantity quantity, Notation& notation, RkmNumber& rkm_number) {
    Reader in{text};
    notation.negative = in.peek() == '-';
    in.skip_sign();
    const std::size_t whole_digits = in.skip_mantissa_digits();
    const std::size_t whole_end = in.position;
    const Prefix* const prefix_after_whole = prefix_at_start(in.rest());
    if (starts_rkm(in, prefix_after_whole)) {
        return read_rkm(in, prefix_after_whole, text.substr(0, whole_end), quantity, notation, rkm_number);
    }
    std::size_t fraction_digits = 0;
    if (in.skip('.')) {
        fraction_digits = in.skip_mantissa_digits();
    }
    if (whole_digits + fraction_digits == 0) {
        return false;
    }
    const bool exponent = in.skip('e') || in.skip('E');
    if (exponent) {
        in.skip_sign();
        if (in.skip_digits() == 0) {
            return false;
        }
    }
    notation.number = text.substr(0, in.position);
    take_mantissa(in, fraction_digits, exponent, notation);
    const Prefix* const prefix = in.position == whole_end ? prefix_after_whole : prefix_at_start(in.rest());
    return read_prefix_and_unit(in.rest(), prefix, quantity, notation);
}

bool scaled_as_the_screen(const Prefix* prefix, PrefixScaling scaling) {
    return prefix != nullptr && scaling == PrefixScaling::as_the_picofarad_and_microfarad_screen &&
           (prefix->power == -12 || prefix->power == -6);
}

// The reading of a usual number, mantissa x 10^-fraction_digits with a
// prefix: the steps of stored_value for an exact number. It lies from
// 10^-33 (18 digits after the point, femto) to below 10^28 (19 digits,
// giga), well within a Single's normal range, so no step raises and none
// gives 0.
ValueReading usual_reading(std::uint64_t mantissa, int fraction_digits, const Prefix* prefix, PrefixScaling scaling,
                           DecimalNeed need) {
    if (mantissa == 0) {
        return {ValueVerdict::not_positive};
    }
    const int power = (prefix != nullptr ? prefix->power : 0) - fraction_digits;
    if (!scaled_as_the_screen(prefix, scaling)) {
        const numbers::Double typed = numbers::nearest_double(mantissa, power);
        return {ValueVerdict::accepted, numbers::to_single(typed), typed, mantissa, power};
    }
    const numbers::Double typed = numbers::nearest_double(mantissa, -fraction_digits);
    const numbers::Double decimal = need == DecimalNeed::needed ? numbers::nearest_double(mantissa, power) : 0;
    return {ValueVerdict::accepted, scaled_as_the_screen_scales(typed, power_of_ten(*prefix)), decimal, mantissa,
            power};
}

// The usual value in one pass, read and stored: digits, then a point and
// digits or none, then a prefix, a unit, both or neither; at most 19
// digits, no sign, no exponent. False, with reading untouched, for any
// other text, which read_notation then reads in full. A unit never begins
// with a digit, so what this accepts is never an RKM code.
bool read_usual_value(std::string_view text, Quantity quantity, PrefixScaling scaling, DecimalNeed need,
                      ValueReading& reading) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    std::uint64_t mantissa = 0;
    for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) {
            break;
        }
        mantissa = mantissa * 10 + digit;
    }
    const auto whole_digits = static_cast<int>(at - begin);
    if (whole_digits == 0) {
        return false;
    }
    int fraction_digits = 0;
    if (at != end && *at == '.') {
        const char* const fraction = ++at;
        for (; at != end; ++at) {
            const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            mantissa = mantissa * 10 + digit;
        }
        fraction_digits = static_cast<int>(at - fraction);
    }
    if (whole_digits + fraction_digits > exact_digits || (at != end && (*at == 'e' || *at == 'E'))) {
        return false;
    }
    std::string_view rest(at, static_cast<std::size_t>(end - at));
    const Prefix* const prefix = prefix_at_start(rest);
    if (prefix != nullptr) {
        rest.remove_prefix(prefix->symbol.size());
    }
    if (!rest.empty() && !is_unit_of(rest, quantity)) {
        return false;
    }
    reading = usual_reading(mantissa, fraction_digits, prefix, scaling, need);
    return true;
}

// The Double nearest the number with its point moved `shift` places, as
// the screens' reader reads it written out in full. Raises "Overflow"
// beyond the Double range.
numbers::Double decimal_value(const Notation& notation, int shift) {
    return notation.exact ? numbers::nearest_double(notation.mantissa, shift - notation.fraction_digits)
                          : numbers::scaled_text_to_number(notation.number, shift);
}

// The screens' reader keeps 19 digits; the Double nearest a longer
// decimal comes from all of them: the mantissa's digits, as written, with
// the exponent and the shift in one power of ten.
numbers::Double decimal_of_long_number(std::string_view number, int shift) {
    constexpr int exponent_limit = 99999;  // beyond any Double, and within an int once shifted
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    const std::size_t exponent_at = std::min(number.find_first_of("eE"), number.size());
    int exponent = 0;
    bool negative_exponent = false;
    for (std::size_t i = exponent_at + 1; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '-') {
            negative_exponent = true;
        } else if (is_digit(c)) {
            exponent = std::min(exponent * 10 + (c - '0'), exponent_limit);
        }
    }
    const int power = (negative_exponent ? -exponent : exponent) + shift;
    std::string text(number.substr(0, exponent_at));
    text += 'e';
    text += std::to_string(power);
    numbers::Double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // Below the Double range, or beyond it, where the Single's reading
        // has already refused the value. 255 digits at most stand before
        // the power, so only a negative one gives too small a value.
        return power < 0 ? 0 : std::numeric_limits<numbers::Double>::infinity();
    }
    return value;
}

struct StoredValue {
    numbers::Single value;
    numbers::Double decimal;
};

// The screens' arithmetic: the Double of the number (its point moved by a
// decimal prefix), times the power of ten in Extended for a prefix scaled
// as the screen scales it, then stored. Each step raises "Overflow" beyond
// its range. The decimal too, when it is asked for or costs nothing.
StoredValue stored_value(const Notation& notation, PrefixScaling scaling, DecimalNeed need) {
    const bool screen_scaled = scaled_as_the_screen(notation.prefix, scaling);
    const int prefix_power = notation.prefix != nullptr ? notation.prefix->power : 0;
    const numbers::Double typed = decimal_value(notation, screen_scaled ? 0 : prefix_power);
    const numbers::Single value = screen_scaled ? scaled_as_the_screen_scales(typed, power_of_ten(*notation.prefix))
                                                : numbers::to_single(typed);
    if (need == DecimalNeed::not_needed) {
        return {value, screen_scaled || notation.long_mantissa ? 0 : typed};
    }
    if (notation.long_mantissa) {
        return {value, decimal_of_long_number(notation.number, prefix_power)};
    }
    return {value, screen_scaled ? decimal_value(notation, prefix_power) : typed};
}

// The reading of a notation read whole.
ValueReading value_of(const Notation& notation, PrefixScaling scaling, DecimalNeed need) {
    if (notation.negative || !notation.nonzero_digit) {
        return {ValueVerdict::not_positive};
    }
    StoredValue stored{};
    try {
        stored = stored_value(notation, scaling, need);
    } catch (const numbers::RunTimeError&) {
        return {ValueVerdict::too_large};
    }
    if (stored.value == 0) {
        return {ValueVerdict::too_small};
    }
    if (notation.exact) {
        const int prefix_power = notation.prefix != nullptr ? notation.prefix->power : 0;
        return {ValueVerdict::accepted, stored.value, stored.decimal, notation.mantissa,
                prefix_power - notation.fraction_digits};
    }
    return {ValueVerdict::accepted, stored.value, stored.decimal};
}

// Any other text than the usual, kept out of line: the room for an RKM
// code written again is needed only here.
[[gnu::noinline]] ValueReading read_unusual_value(std::string_view text, Quantity quantity, PrefixScaling scaling,
                                                  DecimalNeed need) {
    if (text.size() > longest_value) {
        return {ValueVerdict::too_long};
    }
    Notation notation;
    RkmNumber rkm_number;  // NOLINT: only the part written is read
    if (!read_notation(text, quantity, notation, rkm_number)) {
        return {ValueVerdict::not_the_quantity};
    }
    return value_of(notation, scaling, need);
}

}  // namespace

QuantityName quantity_name(Quantity quantity) {
    const QuantityUnit& unit = unit_of(quantity);
    return {unit.with_article, unit.unit_in_refusal};
}

// A usual text is never longer than a field.
ValueReading read_value(std::string_view text, Quantity quantity, PrefixScaling scaling, DecimalNeed need) {
    ValueReading reading;
    if (read_usual_value(text, quantity, scaling, need, reading)) {
        return reading;
    }
    return read_unusual_value(text, quantity, scaling, need);
}

namespace {

bool is_ascii_letter(char c) { return lower(c) >= 'a' && lower(c) <= 'z'; }

char other_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : lower(c); }

// A letter that may begin a unit: its case says nothing of a prefix.
bool may_begin_unit(char c) {
    return std::ranges::any_of(unit_spellings, [c](const UnitSpelling& unit) { return unit.spelling[0] == lower(c); });
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// 100 pF: a number, then its prefix or unit after a blank. A number after
// a blank, as in 1 5, may be meant as two.
std::optional<std::string> without_blanks(std::string_view text) {
    std::string mended;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_blank(text[i])) {
            mended.push_back(text[i]);
        } else if (i + 1 < text.size() && may_begin_number(text[i + 1])) {
            return std::nullopt;
        }
    }
    return mended.size() != text.size() ? std::optional(mended) : std::nullopt;
}

// 1meg, 4.7MEGHz: SPICE's mega, written M here.
std::optional<std::string> mega_as_m(std::string_view text) {
    const auto* const letter = std::ranges::find_if(text, is_ascii_letter);
    const auto at = static_cast<std::size_t>(letter - text.begin());
    if (!equal_ignoring_case(text.substr(at, 3), "meg")) {
        return std::nullopt;
    }
    return std::string(text.substr(0, at)) + "M" + std::string(text.substr(at + 3));
}

// 1PF, 1NF: the first letter that is not where a unit begins, in the
// other case.
std::optional<std::string> prefix_in_other_case(std::string_view text) {
    const auto* const letter = std::ranges::find_if(text, is_ascii_letter);
    if (letter == text.end() || may_begin_unit(*letter)) {
        return std::nullopt;
    }
    std::string mended(text);
    mended[static_cast<std::size_t>(letter - text.begin())] = other_case(*letter);
    return mended;
}

std::optional<std::string> comma_as_point(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    std::string mended(text);
    mended[comma] = '.';
    return mended;
}

struct Hint {
    std::string_view advice;
    std::optional<std::string> (*mend)(std::string_view text);
};

// The usual mistakes, in the order they are tried; a hint is given only
// when the mended text is a value of the quantity.
constexpr std::array hints{
    Hint{"write it without the blank", without_blanks},
    Hint{"mega is 'M'", mega_as_m},
    Hint{"prefixes are case-sensitive", prefix_in_other_case},
    Hint{"the decimal point is '.'", comma_as_point},
};

}  // namespace

bool may_begin_number(char c) { return is_digit(c) || c == '.' || c == '+' || c == '-'; }

std::string value_hint(std::string_view text, Quantity quantity) {
    for (const Hint& hint : hints) {
        const std::optional<std::string> mended = hint.mend(text);
        if (mended && read_value(*mended, quantity).verdict == ValueVerdict::accepted) {
            return "; " + std::string(hint.advice) + ": '" + *mended + "'";
        }
    }
    return {};
}

}  // namespace app
