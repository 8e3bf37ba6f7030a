#include "console/number_display.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "console/text_screen.h"

namespace console {

namespace {

struct Precision {
    int digits;
    char exponent_letter;
};

constexpr Precision single_precision{7, 'E'};
constexpr Precision double_precision{15, 'D'};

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
// sees it; for a Double it is the tie that may round either way.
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

// The first rounding for a Single of the size results have, in one step.
// Only the digits up to digit 8 (P + 1) matter afterwards: with U the
// magnitude scaled to eight digits before its point, they are U rounded at
// its eighth place after the point, that is floor(U + 5E-9). One
// multiplication or division by an exact power of ten gives U to within
// half a unit of its 64th bit, 4E-12 at most: the decision at digit 16 may
// then go the other way only for a remainder within a thousandth of a unit
// of one half, where either way is right. Outside 10^-19 to 10^35 the power
// is not exact, and sixteen_digits does the work.
constexpr int scaled_digits = 8;

constexpr std::array<long double, 28> exact_powers = [] {
    std::array<long double, 28> powers{};
    long double power = 1;
    for (long double& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The magnitude times 10^shift, or nothing when the power is not exact.
std::optional<long double> scaled(long double magnitude, int shift) {
    const auto size = static_cast<std::size_t>(std::abs(shift));
    if (size >= exact_powers.size()) {
        return std::nullopt;
    }
    return shift >= 0 ? magnitude * exact_powers[size] : magnitude / exact_powers[size];
}

std::optional<DecimalForm> single_digits(float magnitude) {
    const int binary_exponent = static_cast<int>((std::bit_cast<std::uint32_t>(magnitude) >> 23U) & 0xFFU) - 127;
    if (binary_exponent < -126) {
        return std::nullopt;  // below the normal range: far outside anyway
    }
    // floor(log10 2^b) for b of either sign (78913 / 2^18 is log10 2 closely
    // enough for every b a Single has); the point is that or one more.
    const int magnitude_log =
        binary_exponent >= 0 ? (binary_exponent * 78913) >> 18 : -(((-binary_exponent) * 78913 >> 18) + 1);
    int point = magnitude_log + 1;
    constexpr long double lowest = 1E7L;
    constexpr long double beyond = 1E8L;
    std::optional<long double> u = scaled(magnitude, scaled_digits - point);
    if (u && *u >= beyond) {
        ++point;
        u = scaled(magnitude, scaled_digits - point);
    } else if (u && *u < lowest) {
        --point;
        u = scaled(magnitude, scaled_digits - point);
    }
    if (!u) {
        return std::nullopt;
    }
    auto digits = static_cast<std::uint64_t>(*u);
    if (*u - static_cast<long double>(digits) >= 1 - 5E-9L) {
        ++digits;
    }
    constexpr std::uint64_t first = 10'000'000;
    if (digits == 10 * first) {
        digits = first;  // the carry ran through all eight
        ++point;
    }
    if (digits < first || digits >= 10 * first) {
        return std::nullopt;
    }
    DecimalForm form;
    form.count = scaled_digits;
    form.point = point;
    for (int i = scaled_digits - 1; i >= 0; --i) {
        form.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    return form;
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

struct TextBuffer {
    std::array<char, 32> chars{};
    std::size_t length = 0;

    void put(char c) { chars[length++] = c; }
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

void put_scientific(TextBuffer& out, const DecimalForm& form, char letter) {
    out.put(form.digits[0]);
    if (form.count > 1) {
        out.put('.');
        out.put_digits(form, 1, form.count);
    }
    out.put(letter);
    const int exponent = form.point - 1;
    out.put(exponent < 0 ? '-' : '+');
    const int size = std::abs(exponent);
    if (size >= 100) {
        out.put(static_cast<char>('0' + size / 100));
    }
    out.put(static_cast<char>('0' + size / 10 % 10));
    out.put(static_cast<char>('0' + size % 10));
}

// The text of a non-zero value from its digits after the first rounding.
std::string text_of(bool negative, DecimalForm form, Precision precision) {
    TextBuffer out;
    out.put(negative ? '-' : ' ');
    cut_to_precision(form, precision.digits);
    // The place of the last digit decides, not the size alone.
    const bool fixed =
        form.point <= precision.digits && form.point - form.count >= -precision.digits;
    if (fixed) {
        put_fixed(out, form);
    } else {
        put_scientific(out, form, precision.exponent_letter);
    }
    return std::string(out.chars.data(), out.length);
}

constexpr std::string_view zero_text = " 0";

}  // namespace

std::string number_text(float value) {
    if (value == 0) {
        return std::string(zero_text);
    }
    const float magnitude = std::fabs(value);
    if (const std::optional<DecimalForm> form = single_digits(magnitude)) {
        return text_of(value < 0, *form, single_precision);
    }
    // Widening to a Double is exact.
    return text_of(value < 0, sixteen_digits(static_cast<double>(magnitude)), single_precision);
}

std::string number_text(double value) {
    if (value == 0) {
        return std::string(zero_text);
    }
    return text_of(value < 0, sixteen_digits(std::fabs(value)), double_precision);
}

void print_number(Console& console, float value) {
    std::string text = number_text(value);
    text.push_back(' ');
    console.print_text(text);
}

}  // namespace console
