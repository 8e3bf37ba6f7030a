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

#include "app/engineering_value.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/fatal_errors.h"
#include "console/text_to_number.h"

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

constexpr std::array quantity_names{
    QuantityName{"a capacitance"sv, "F"sv},
    QuantityName{"an inductance"sv, "H"sv},
    QuantityName{"a frequency"sv, "Hz"sv},
    QuantityName{"a reactance"sv, "ohms"sv},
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

const Prefix* prefix_at_start(std::string_view text) {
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

// The numeric model's power of ten for the prefix, worked out once for each.
console::Extended power_of_ten(const Prefix& prefix) {
    static const std::array<console::Extended, prefixes.size()> powers = [] {
        std::array<console::Extended, prefixes.size()> result{};
        auto* entry = result.begin();
        for (const Prefix& each : prefixes) {
            *entry++ = console::power(10, each.power);
        }
        return result;
    }();
    return powers[static_cast<std::size_t>(&prefix - prefixes.data())];
}

// A cursor over the text, byte by byte.
struct Reader {
    std::string_view text;
    std::size_t position = 0;

    bool at_end() const { return position == text.size(); }
    char peek() const { return at_end() ? '\0' : text[position]; }
    std::string_view rest() const { return text.substr(position); }
    bool nonzero_digit = false;  // among the digits passed over

    // The count of digits passed over.
    std::size_t skip_digits() {
        const std::size_t start = position;
        while (!at_end() && is_digit(text[position])) {
            nonzero_digit = nonzero_digit || text[position] != '0';
            ++position;
        }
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
    // What number views for an RKM code: never longer than the value.
    std::array<char, longest_value> rkm_number;  // NOLINT: only the part written is read
    const Prefix* prefix = nullptr;
    bool negative = false;
    bool nonzero_digit = false;
};

// The rest after the number: an optional prefix, then an optional unit.
bool read_prefix_and_unit(std::string_view rest, Quantity quantity, Notation& notation) {
    notation.prefix = prefix_at_start(rest);
    if (notation.prefix != nullptr) {
        rest.remove_prefix(notation.prefix->symbol.size());
    }
    return rest.empty() || is_unit_of(rest, quantity);
}

// An RKM code from its marker on: the marker stands for the point, and a
// prefix letter scales the value besides.
bool read_rkm(Reader& in, std::string_view sign_and_whole, Quantity quantity, Notation& notation) {
    const Prefix* prefix = prefix_at_start(in.rest());
    const bool ohm_marker = prefix == nullptr;  // R or r, checked by the caller
    in.position += ohm_marker ? 1 : prefix->symbol.size();
    const std::size_t fraction_start = in.position;
    if (in.skip_digits() == 0) {
        return false;
    }
    const std::string_view fraction = in.text.substr(fraction_start, in.position - fraction_start);
    char* const out = notation.rkm_number.data();
    sign_and_whole.copy(out, sign_and_whole.size());
    out[sign_and_whole.size()] = '.';
    fraction.copy(out + sign_and_whole.size() + 1, fraction.size());
    notation.number = {out, sign_and_whole.size() + 1 + fraction.size()};
    if (ohm_marker) {
        return quantity == Quantity::reactance && in.at_end();
    }
    notation.prefix = prefix;
    return in.at_end() || is_unit_of(in.rest(), quantity);
}

bool starts_rkm(const Reader& in) {
    const std::string_view rest = in.rest();
    const Prefix* prefix = prefix_at_start(rest);
    const std::size_t marker = prefix != nullptr ? prefix->symbol.size() : 1;
    const bool ohm_marker = prefix == nullptr && (in.peek() == 'R' || in.peek() == 'r');
    return (prefix != nullptr || ohm_marker) && marker < rest.size() && is_digit(rest[marker]);
}

// False when the text is not wholly a value of the quantity.
bool read_notation(std::string_view text, Quantity quantity, Notation& notation) {
    Reader in{text};
    notation.negative = in.peek() == '-';
    in.skip_sign();
    const std::size_t whole_digits = in.skip_digits();
    if (starts_rkm(in)) {
        if (!read_rkm(in, text.substr(0, in.position), quantity, notation)) {
            return false;
        }
        notation.nonzero_digit = in.nonzero_digit;
        return true;
    }
    std::size_t fraction_digits = 0;
    if (in.skip('.')) {
        fraction_digits = in.skip_digits();
    }
    if (whole_digits + fraction_digits == 0) {
        return false;
    }
    notation.nonzero_digit = in.nonzero_digit;
    if (in.skip('e') || in.skip('E')) {
        in.skip_sign();
        if (in.skip_digits() == 0) {
            return false;
        }
    }
    notation.number = text.substr(0, in.position);
    return read_prefix_and_unit(in.rest(), quantity, notation);
}

// Up to 15 digits with or without a point: a whole number and a power of
// ten that are both exact Doubles, so one division gives the nearest
// Double, as text_to_number does; it is left the rest.
std::optional<console::Double> plain_decimal(std::string_view number) {
    constexpr int most_digits = 15;
    static constexpr std::array<console::Double, most_digits + 1> powers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t whole = 0;
    int digits = 0;
    int after_point = -1;
    for (const char c : number) {
        if (is_digit(c) && digits < most_digits) {
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            after_point += after_point >= 0 ? 1 : 0;
        } else if (c == '.' && after_point < 0) {
            after_point = 0;
        } else if (c != '+' || digits > 0 || after_point >= 0) {
            return std::nullopt;
        }
    }
    const auto exact = static_cast<console::Double>(whole);
    return after_point > 0 ? exact / powers[static_cast<std::size_t>(after_point)] : exact;
}

// The screens' arithmetic: text_to_number, scaled in Extended when there is
// a prefix, then stored. Both steps raise "Overflow" beyond their range.
console::Single stored_value(const Notation& notation) {
    const std::optional<console::Double> plain = plain_decimal(notation.number);
    const console::Double typed = plain ? *plain : console::text_to_number(notation.number);
    if (notation.prefix == nullptr) {
        return console::to_single(typed);
    }
    return console::to_single(console::multiply(typed, power_of_ten(*notation.prefix)));
}

}  // namespace

QuantityName quantity_name(Quantity quantity) { return quantity_names[static_cast<std::size_t>(quantity)]; }

ValueReading read_value(std::string_view text, Quantity quantity) {
    if (text.size() > longest_value) {
        return {ValueVerdict::too_long};
    }
    Notation notation;
    if (!read_notation(text, quantity, notation)) {
        return {ValueVerdict::not_the_quantity};
    }
    if (notation.negative || !notation.nonzero_digit) {
        return {ValueVerdict::not_positive};
    }
    console::Single value = 0;
    try {
        value = stored_value(notation);
    } catch (const console::RunTimeError&) {
        return {ValueVerdict::too_large};
    }
    if (value == 0) {
        return {ValueVerdict::too_small};
    }
    return {ValueVerdict::accepted, value};
}

}  // namespace app
