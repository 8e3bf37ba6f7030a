#include "numbers/number_display.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "numbers/shortest_single.h"

namespace numbers {

namespace {

constexpr int shown_digits = 7;

constexpr int first_rounding_digits = 16;

// The magnitude as 0.d1 d2 ... d(count) x 10^point.
struct DecimalForm {
    std::array<char, first_rounding_digits> digits{};
    int count = 0;
    int point = 0;
};

// The first rounding, to sixteen significant digits. std::to_chars with a
// precision is exact: it rounds the true binary value, not an approximation
// of it, and differs from rounding half up only at an exact tie, where it
// rounds to even. Such a tie changes digit 16 alone by one unit without a
// carry (a 9 rounds up either way), so a Single, which shows 7 digits, never
// sees it.
DecimalForm sixteen_digits(double magnitude) {
    // d.ddddddddddddddde+XXX
    std::array<char, 32> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), magnitude,
                      std::chars_format::scientific, first_rounding_digits - 1);
    DecimalForm form;
    form.digits[0] = text[0];
    for (int i = 1; i < first_rounding_digits; ++i) {
        form.digits[i] = text[i + 1];
    }
    form.count = first_rounding_digits;
    const char* exponent = text.data() + first_rounding_digits + 2;
    const bool negative = *exponent == '-';
    int power = 0;
    for (++exponent; exponent < written.ptr; ++exponent) {
        power = power * 10 + (*exponent - '0');
    }
    form.point = (negative ? -power : power) + 1;
    return form;
}

// The first rounding for a Single in whole numbers. The magnitude is
// m x 2^q, m its 24-bit significand; scaled to eight digits before its
// point it is U = m x 2^q x 10^k, and only the digits up to digit 8 (P + 1)
// matter afterwards: floor(U), one more when what is left over is at least
// 1 - 5E-9. (Exactly that is a 5 at digit 17 and nothing after it, and
// rounding half up at digit 16 carries.) With 10^k written 5^k x 2^k, or a
// division by 10^-k, both are exact in 64 bits from about 10^-10 to 10^18;
// outside, sixteen_digits does the work.
constexpr int scaled_digits = 8;

template <std::size_t count>
constexpr std::array<std::uint64_t, count> powers_of(std::uint64_t base) {
    std::array<std::uint64_t, count> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= base;
    }
    return powers;
}

constexpr auto powers_of_five = powers_of<18>(5);  // 5^17 x 2^24 is below 2^64
constexpr auto powers_of_ten = powers_of<13>(10);

struct ScaledSingle {
    std::uint64_t whole = 0;  // floor(U)
    bool carries = false;     // what is left over is at least 1 - 5E-9
};

// Of a division by `unit` that leaves `rest`.
bool rest_carries(std::uint64_t rest, std::uint64_t unit) {
    constexpr std::uint64_t units_per_carry = 200'000'000;  // 1 / 5E-9
    return unit - rest <= unit / units_per_carry;
}

// U = m x 2^q x 10^k, or nothing where 64 bits do not hold the steps.
std::optional<ScaledSingle> scaled(std::uint64_t m, int q, int k) {
    if (k < 0) {
        const auto divisor_power = static_cast<std::size_t>(-k);
        if (q < 0 || q >= 40 || divisor_power >= powers_of_ten.size()) {
            return std::nullopt;
        }
        const std::uint64_t n = m << static_cast<unsigned>(q);
        const std::uint64_t unit = powers_of_ten[divisor_power];
        return ScaledSingle{n / unit, rest_carries(n % unit, unit)};
    }
    if (static_cast<std::size_t>(k) >= powers_of_five.size()) {
        return std::nullopt;
    }
    const std::uint64_t n = m * powers_of_five[static_cast<std::size_t>(k)];
    const int shift = q + k;
    if (shift >= 0) {
        // A whole number; too large for 64 bits only when the point is wrong.
        if (shift >= 40 || (n >> static_cast<unsigned>(63 - shift)) != 0) {
            return std::nullopt;
        }
        return ScaledSingle{n << static_cast<unsigned>(shift), false};
    }
    if (shift <= -64) {
        return std::nullopt;
    }
    const std::uint64_t unit = std::uint64_t{1} << static_cast<unsigned>(-shift);
    return ScaledSingle{n >> static_cast<unsigned>(-shift), rest_carries(n & (unit - 1), unit)};
}

// A Single's eight digits after the first rounding, as a whole number,
// 10^7 <= digits < 10^8, and the place of the point: 0.d1 ... d8 x 10^point.
struct SingleDigits {
    std::uint64_t digits = 0;
    int point = 0;
};

// Nothing where 64 bits do not hold the scaled value.
std::optional<SingleDigits> single_digits(float magnitude) {
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const int biased_exponent = static_cast<int>((bits >> 23U) & 0xFFU);
    if (biased_exponent == 0) {
        return std::nullopt;  // below the normal range: far outside anyway
    }
    const std::uint64_t m = (bits & 0x7FFFFFU) | 0x800000U;
    const int q = biased_exponent - 150;
    const int binary_exponent = biased_exponent - 127;
    // floor(log10 2^b) for b of either sign (78913 / 2^18 is log10 2 closely
    // enough for every b a Single has); the point is that or one more.
    const int magnitude_log =
        binary_exponent >= 0 ? (binary_exponent * 78913) >> 18 : -(((-binary_exponent) * 78913 >> 18) + 1);
    int point = magnitude_log + 1;
    constexpr std::uint64_t first = 10'000'000;
    std::optional<ScaledSingle> u = scaled(m, q, scaled_digits - point);
    if (u && u->whole >= 10 * first) {
        ++point;
        u = scaled(m, q, scaled_digits - point);
    }
    if (!u || u->whole < first || u->whole >= 10 * first) {
        return std::nullopt;
    }
    std::uint64_t digits = u->whole + (u->carries ? 1 : 0);
    if (digits == 10 * first) {
        digits = first;  // the carry ran through all eight
        ++point;
    }
    return SingleDigits{digits, point};
}

// The eight decimal digits of a number below 10^8 as ASCII in one word,
// the first digit in the lowest byte: halves of four digits in 32-bit
// lanes, pairs in 16-bit lanes, single digits in bytes, each step a
// multiplication by a reciprocal that is exact in its lane's range (x / 100
// as x * 10486 >> 20 below 43,699; x / 10 as x * 103 >> 10 below 179) and
// that carries into no other lane.
std::uint64_t ascii_digits(std::uint64_t number) {
    const std::uint64_t halves = (number / 10000) | ((number % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t singles = tens | ((pairs - 10 * tens) << 8);
    return singles | 0x3030303030303030ULL;
}

// The bytes of a word to memory, the lowest first, as one store where the
// machine is little-endian.
void store_word(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &word, sizeof word);
    } else {
        for (std::size_t i = 0; i < sizeof word; ++i) {
            at[i] = static_cast<char>(word >> (8 * i));
        }
    }
}

std::uint64_t low_bytes(std::uint64_t word, int count) {
    return count >= 8 ? word : word & ((std::uint64_t{1} << (8 * count)) - 1);
}

// The second rounding: digit P+1 alone decides, half away from zero; then
// the trailing zeros go.
void cut_to_precision(DecimalForm& form, int precision) {
    const bool round_up = form.digits[precision] >= '5';
    form.count = precision;
    if (round_up) {
        int i = precision - 1;
        while (i >= 0 && form.digits[i] == '9') {
            form.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            form.digits[0] = '1';
            form.count = 1;
            ++form.point;
        } else {
            ++form.digits[i];
        }
    }
    while (form.count > 1 && form.digits[form.count - 1] == '0') {
        --form.count;
    }
}

// Puts characters into a text, which is long enough for any number.
struct TextBuffer {
    char* at;

    void put(char c) { *at++ = c; }
    void put_zeros(int count) {
        for (int i = 0; i < count; ++i) {
            put('0');
        }
    }
    void put_digits(const DecimalForm& form, int from, int to) {
        for (int i = from; i < to; ++i) {
            put(form.digits[i]);
        }
    }
};

void put_fixed(TextBuffer& out, const DecimalForm& form) {
    const int n = form.count;
    const int e = form.point;
    if (e <= 0) {
        out.put('.');
        out.put_zeros(-e);
        out.put_digits(form, 0, n);
    } else if (e < n) {
        out.put_digits(form, 0, e);
        out.put('.');
        out.put_digits(form, e, n);
    } else {
        out.put_digits(form, 0, n);
        out.put_zeros(e - n);
    }
}

// A Single's exponent has at most two digits.
void put_scientific(TextBuffer& out, const DecimalForm& form) {
    out.put(form.digits[0]);
    if (form.count > 1) {
        out.put('.');
        out.put_digits(form, 1, form.count);
    }
    out.put('E');
    const int exponent = form.point - 1;
    out.put(exponent < 0 ? '-' : '+');
    const int size = std::abs(exponent);
    out.put(static_cast<char>('0' + size / 10));
    out.put(static_cast<char>('0' + size % 10));
}

// The second rounding of a Single's eight digits, to seven, and its text
// without the sign column. Every fixed text of at most seven digits, with
// its point and any zeros, is at most eight codes: it is put together in
// one word, from the digits' word, and stored at once.
char* put_single_text(char* out, SingleDigits single) {
    std::uint64_t seven = (single.digits + 5) / 10;  // half away from zero
    int point = single.point;
    if (seven == 10'000'000) {
        seven = 1'000'000;
        ++point;
    }
    int count = shown_digits;
    for (std::uint64_t rest = seven; count > 1 && rest % 10 == 0; rest /= 10) {
        --count;
    }
    // The digits, then zeros: the seven digits written as eight.
    const std::uint64_t digits = ascii_digits(seven * 10);
    const bool fixed = point <= shown_digits && point - count >= -shown_digits;
    if (!fixed) {
        DecimalForm form;
        store_word(form.digits.data(), digits);
        form.count = count;
        form.point = point;
        TextBuffer text{out};
        put_scientific(text, form);
        return text.at;
    }
    constexpr std::uint64_t zeros = 0x3030303030303030ULL;
    std::uint64_t word = 0;
    int length = 0;
    if (point <= 0) {
        const int lead = 1 - point;  // the point and its zeros
        word = (digits << (8 * lead)) | (low_bytes(zeros, lead) & ~std::uint64_t{0xFF}) | '.';
        length = lead + count;
    } else if (point < count) {
        word = low_bytes(digits, point) | (std::uint64_t{'.'} << (8 * point)) |
               ((digits >> (8 * point)) << (8 * (point + 1)));
        length = count + 1;
    } else {
        word = digits;  // already followed by zeros
        length = point;
    }
    store_word(out, word);
    return out + length;
}

// The text of a non-zero magnitude from its digits after the first
// rounding, which are cut to the precision where they are, not copied (see
// single_digits).
char* put_decimal_form(TextBuffer out, DecimalForm& form) {
    cut_to_precision(form, shown_digits);
    // The place of the last digit decides, not the size alone.
    const bool fixed = form.point <= shown_digits && form.point - form.count >= -shown_digits;
    if (fixed) {
        put_fixed(out, form);
    } else {
        put_scientific(out, form);
    }
    return out.at;
}

// A magnitude's text, without the sign column.
char* put_magnitude_chars(char* out, float magnitude) {
    if (magnitude == 0) {
        *out = '0';
        return out + 1;
    }
    if (const std::optional<SingleDigits> single = single_digits(magnitude)) {
        return put_single_text(out, *single);
    }
    // Widening to a Double is exact.
    DecimalForm form = sixteen_digits(static_cast<double>(magnitude));
    return put_decimal_form(TextBuffer{out}, form);
}

// The number of decimal digits of a number from 1 to 999,999,999: from its
// bits, about 0.3 digits a bit, less one below the power of ten there.
// Without a branch, as the count varies from one number to the next.
int digit_count(std::uint32_t number) {
    const auto bits = static_cast<int>(std::bit_width(number));
    const int guess = (bits * 1233) >> 12;  // 1233 / 2^12 is log10 2
    return guess + (number >= powers_of_ten[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// digits x 10^exponent, digits from 1 to 999,999,999 without a trailing
// zero, written from `out` on as %g writes the shortest text: plain
// from 1e-4 up to below 1e+06, otherwise d.ddde+XX, for a first digit's
// exponent of at most two digits. The digits are kept in a word, the first
// apart, and stored as whole words, never read back from memory (a load
// across two stores just made waits for them); a word may be stored past
// the text's end but not past its 15th character.
char* put_shortest(char* out, std::uint32_t digits, int exponent) {
    constexpr std::uint32_t eight_digits = 100'000'000;
    constexpr std::uint64_t zeros = 0x3030303030303030ULL;
    const int count = digit_count(digits);
    char first_digit = 0;
    std::uint64_t rest = 0;  // the other digits, the second in the lowest byte
    if (count > 8) {
        first_digit = static_cast<char>('0' + digits / eight_digits);
        rest = ascii_digits(digits % eight_digits);
    } else {
        const std::uint64_t word = ascii_digits(digits) >> (8 * (8 - count));
        first_digit = static_cast<char>(word & 0xFFU);
        rest = word >> 8U;
    }
    const int first = exponent + count - 1;  // the first digit's exponent
    constexpr int lowest_plain = -4;
    constexpr int highest_plain = 5;
    if (first < lowest_plain || first > highest_plain) {
        *out++ = first_digit;
        if (count > 1) {
            *out++ = '.';
            store_word(out, rest);
            out += count - 1;
        }
        *out++ = 'e';
        *out++ = first < 0 ? '-' : '+';
        const int size = first < 0 ? -first : first;
        *out++ = static_cast<char>('0' + size / 10);
        *out++ = static_cast<char>('0' + size % 10);
    } else if (first < 0) {
        // "0." and the zeros after the point, then the digits.
        store_word(out, (zeros & ~std::uint64_t{0xFF00}) | (std::uint64_t{'.'} << 8U));
        out += 1 - first;
        *out = first_digit;
        store_word(out + 1, rest);
        out += count;
    } else if (first >= count - 1) {
        // A whole number, the zeros after its digits; count is at most 6.
        *out = first_digit;
        store_word(out + 1, rest | (zeros << (8 * (count - 1))));
        out += first + 1;
    } else {
        *out = first_digit;
        store_word(out + 1, rest);
        out[first + 1] = '.';
        store_word(out + first + 2, rest >> (8 * first));
        out += count + 1;
    }
    return out;
}

}  // namespace

char* put_shortest_chars(char* out, float value) {
    if (value == 0 || !std::isfinite(value)) {
        return std::to_chars(out, out + text_room, value, std::chars_format::general).ptr;
    }
    // The sign without a branch: stored always, kept when negative.
    *out = '-';
    out += value < 0 ? 1 : 0;
    const ShortestDecimal decimal = shortest_decimal(std::fabs(value));
    return put_shortest(out, decimal.digits, decimal.exponent);
}

NumberChars shortest_chars(float value) {
    NumberChars text;
    text.length = static_cast<std::size_t>(put_shortest_chars(text.chars.data(), value) - text.chars.data());
    return text;
}

char* put_decimal_shortest_chars(char* out, std::uint32_t digits, int power) {
    constexpr std::uint32_t digits_limit = 1'000'000;
    if (digits == 0 || digits >= digits_limit || digits % 10 == 0) {
        return nullptr;
    }
    const int exponent = power + digit_count(digits) - 1;  // of the first digit
    constexpr int lowest_exponent = -37;
    constexpr int highest_exponent = 37;
    if (exponent < lowest_exponent || exponent > highest_exponent) {
        return nullptr;
    }
    return put_shortest(out, digits, power);
}

bool decimal_shortest_chars(std::uint32_t digits, int power, NumberChars& text) {
    const char* const end = put_decimal_shortest_chars(text.chars.data(), digits, power);
    if (end == nullptr) {
        return false;
    }
    text.length = static_cast<std::size_t>(end - text.chars.data());
    return true;
}

char* put_number_chars(char* out, float value) {
    if (value < 0) {
        *out++ = '-';
    }
    return put_magnitude_chars(out, std::fabs(value));
}

NumberChars number_chars(float value) {
    NumberChars text;
    text.chars[0] = value < 0 ? '-' : ' ';
    const char* const end = put_magnitude_chars(text.chars.data() + 1, std::fabs(value));
    text.length = static_cast<std::size_t>(end - text.chars.data());
    return text;
}

}  // namespace numbers
