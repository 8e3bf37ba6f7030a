#include "app/form/si_text.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace app {

namespace {

using namespace std::string_view_literals;

struct SiPrefix {
    int power;  // of ten
    std::string_view utf8;
    std::string_view ascii;
};

constexpr std::array si_prefixes{
    SiPrefix{-15, "f"sv, "f"sv}, SiPrefix{-12, "p"sv, "p"sv}, SiPrefix{-9, "n"sv, "n"sv},
    SiPrefix{-6, "\xC2\xB5"sv, "u"sv}, SiPrefix{-3, "m"sv, "m"sv}, SiPrefix{0, ""sv, ""sv},
    SiPrefix{3, "k"sv, "k"sv}, SiPrefix{6, "M"sv, "M"sv}, SiPrefix{9, "G"sv, "G"sv},
};

// The value's significant digits, rounded once, and the power of ten of
// the first: 1589.99 to three digits is "159" and 3.
struct Digits {
    std::array<char, 24> chars{};
    std::size_t count = 0;
    int exponent = 0;
};

Digits significant_digits(double value, int digits) {
    // d.ddde-dd: the first digit, the point, the rest, the exponent.
    std::array<char, 40> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific, digits - 1);
    Digits result;
    const char* at = text.data();
    for (; *at != 'e'; ++at) {
        if (*at != '.') {
            result.chars[result.count++] = *at;
        }
    }
    ++at;  // past the e
    const bool negative = *at == '-';
    ++at;  // past the sign, which to_chars always writes
    int magnitude = 0;
    for (; at != written.ptr; ++at) {
        magnitude = magnitude * 10 + (*at - '0');
    }
    result.exponent = negative ? -magnitude : magnitude;
    return result;
}

int floor_to_thousands(int exponent) { return exponent >= 0 ? exponent / 3 * 3 : -((-exponent + 2) / 3 * 3); }

// The digits with `whole` of them before the point, zeros filling the
// places the digits do not reach, and no trailing zero after the point.
void append_mantissa(std::string& out, const Digits& digits, std::size_t whole) {
    for (std::size_t i = 0; i < whole; ++i) {
        out += i < digits.count ? digits.chars[i] : '0';
    }
    std::size_t last = digits.count;
    while (last > whole && digits.chars[last - 1] == '0') {
        --last;
    }
    if (last > whole) {
        out += '.';
        out.append(digits.chars.data() + whole, last - whole);
    }
}

void append_exponent(std::string& out, int exponent) {
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        out += '0';
    }
    out += std::to_string(magnitude);
}

}  // namespace

void append_si_text(std::string& out, double value, Quantity quantity, int digits, bool utf8) {
    const Digits rounded = significant_digits(value, digits);
    const int power = floor_to_thousands(rounded.exponent);
    const QuantityUnit& unit = unit_of(quantity);
    const SiPrefix* prefix = nullptr;
    for (const SiPrefix& each : si_prefixes) {
        if (each.power == power) {
            prefix = &each;
        }
    }
    if (prefix == nullptr) {
        append_mantissa(out, rounded, 1);
        append_exponent(out, rounded.exponent);
        out += ' ';
    } else {
        const int whole = rounded.exponent - power + 1;
        append_mantissa(out, rounded, static_cast<std::size_t>(whole));
        out += ' ';
        out += utf8 ? prefix->utf8 : prefix->ascii;
    }
    out += utf8 ? unit.symbol : unit.ascii_symbol;
}

}  // namespace app
