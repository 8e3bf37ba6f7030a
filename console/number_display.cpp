#include "console/number_display.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

// A Single's seven digits from one product in Double, several times
// quicker than the two roundings over sixteen exact digits, and the same:
// they round up at the seventh digit exactly when what follows it, in units
// of that digit, is at least 0.4999999995 (digit 8 is 5 or more once the
// sixteenth is rounded). The product's error is below 5e-9 of that unit, so
// only a fraction within 1e-6 of the turning point is left to the exact way;
// near a whole unit both sides give the same digits.
constexpr int single_digits = 7;
constexpr int largest_scale = 52;  // 10^7 over the smallest Single

constexpr std::array<double, largest_scale + 1> powers_of_ten = [] {
    std::array<double, largest_scale + 1> powers{};
    std::size_t exponent = 0;
    for (double& entry : powers) {
        // Each from the exact 10^22 or less, so each rounded once or twice.
        double power = 1;
        std::size_t left = exponent++;
        for (; left >= 22; left -= 22) {
            power *= 1e22;
        }
        for (; left > 0; --left) {
            power *= 10;
        }
        entry = power;
    }
    return powers;
}();

// magnitude x 10^(7 - point)
double scaled_to_seven_digits(double magnitude, int point) {
    const int scale = single_digits - point;
    return scale >= 0 ? magnitude * powers_of_ten[static_cast<std::size_t>(scale)]
                      : magnitude / powers_of_ten[static_cast<std::size_t>(-scale)];
}

bool seven_digits_quickly(double magnitude, DecimalForm& form) {
    constexpr double turning_point = 0.4999999995;
    constexpr double left_to_the_exact_way = 1e-6;
    // Only a widened Single comes here; the table covers its range.
    if (!(magnitude >= 1e-46 && magnitude < 1e39)) {
        return false;
    }
    // floor(log10(2) x the binary exponent), 78913 / 2^18 standing for
    // log10(2) (exact over far more than this range): the point, or one
    // short of it.
    const int binary_exponent = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
    int point = ((binary_exponent * 78913) >> 18) + 1;
    double scaled = scaled_to_seven_digits(magnitude, point);
    for (int tries = 0; tries < 2 && (scaled < 1e6 || scaled >= 1e7); ++tries) {
        point += scaled < 1e6 ? -1 : 1;
        scaled = scaled_to_seven_digits(magnitude, point);
    }
    if (scaled < 1e6 || scaled >= 1e7) {
        return false;
    }
    auto digits = static_cast<std::uint32_t>(scaled);  // the whole part: scaled is positive
    const double fraction = scaled - digits;
    if (std::fabs(fraction - turning_point) < left_to_the_exact_way) {
        return false;
    }
    if (fraction > turning_point) {
        ++digits;
    }
    if (digits == 10'000'000) {
        digits = 1'000'000;
        ++point;
    }
    for (int i = single_digits - 1; i >= 0; --i) {
        form.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    form.count = single_digits;
    form.point = point;
    while (form.count > 1 && form.digits[static_cast<std::size_t>(form.count - 1)] == '0') {
        --form.count;
    }
    return true;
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

std::string format_number(double value, Precision precision) {
    TextBuffer out;
    if (value == 0) {
        out.put(' ');
        out.put('0');
        return std::string(out.chars.data(), out.length);
    }
    out.put(value < 0 ? '-' : ' ');
    DecimalForm form;
    const bool single = precision.digits == single_precision.digits;
    if (!single || !seven_digits_quickly(std::fabs(value), form)) {
        form = sixteen_digits(std::fabs(value));
        cut_to_precision(form, precision.digits);
    }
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

}  // namespace

std::string number_text(float value) {
    // Widening to a Double is exact.
    return format_number(static_cast<double>(value), single_precision);
}

std::string number_text(double value) {
    return format_number(value, double_precision);
}

void print_number(float value) {
    std::string text = number_text(value);
    text.push_back(' ');
    print_text(text);
}

}  // namespace console
