#include "numbers/text_to_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "numbers/run_time_error.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace numbers {

namespace {

constexpr std::size_t examined_characters = 255;
constexpr int kept_digits = 19;
constexpr int exponent_clamp = 32767;

constexpr int end_of_text = -1;

bool is_decimal_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The spaces at the start of the text, sixteen compared at once where the
// processor has SSE2 (every x86-64 does), else eight as one word.
std::size_t leading_spaces(std::string_view text) {
    std::size_t start = 0;
#ifdef __SSE2__
    constexpr std::size_t block_size = sizeof(__m128i);
    // A byte of all ones for each space of the block at `at`.
    const auto spaces_at = [&text](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        return _mm_cmpeq_epi8(block, _mm_set1_epi8(' '));
    };
    // The codes of a block that are not spaces, a bit each.
    const auto others = [&spaces_at](std::size_t at) {
        return static_cast<unsigned>(~_mm_movemask_epi8(spaces_at(at))) & 0xFFFFU;
    };
    if (text.size() >= block_size) {
        // Four blocks with one test while all are spaces; the blocks below
        // find where a run ends.
        constexpr std::size_t stride = 4 * block_size;
        for (; text.size() - start >= stride; start += stride) {
            const __m128i all = _mm_and_si128(_mm_and_si128(spaces_at(start), spaces_at(start + block_size)),
                                              _mm_and_si128(spaces_at(start + 2 * block_size),
                                                            spaces_at(start + 3 * block_size)));
            if (_mm_movemask_epi8(all) != 0xFFFF) {
                break;
            }
        }
        for (; text.size() - start >= block_size; start += block_size) {
            if (const unsigned found = others(start); found != 0) {
                return start + static_cast<std::size_t>(std::countr_zero(found));
            }
        }
        // The last block ends the text and overlaps spaces already passed.
        const std::size_t last = text.size() - block_size;
        const unsigned found = others(last);
        return found == 0 ? text.size() : last + static_cast<std::size_t>(std::countr_zero(found));
    }
#else
    constexpr std::uint64_t eight_spaces = 0x2020202020202020;
    for (std::uint64_t word = 0; text.size() - start >= sizeof word; start += sizeof word) {
        std::memcpy(&word, text.data() + start, sizeof word);
        if (word != eight_spaces) {
            break;
        }
    }
#endif
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    return start;
}

bool is_exponent_letter(int c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Reads a decimal number's characters with the blanks taken out.
struct DecimalCursor {
    std::string_view text;
    std::size_t position = 0;

    int peek() {
        while (position < text.size() && is_decimal_blank(static_cast<unsigned char>(text[position]))) {
            ++position;
        }
        return position < text.size() ? static_cast<unsigned char>(text[position]) : end_of_text;
    }
    void advance() { ++position; }
};

// What one decimal number holds once read: the kept digits as an integer,
// the power of ten they are scaled by, and the facts the type marks test.
struct DecimalReading {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int significant_digits = 0;  // all of them, kept or counted as zeros
    int scale = 0;               // from the point and the dropped digits
    int exponent = 0;
    bool point_written = false;
    bool exponent_letter_written = false;
    int digits_after_point = 0;
};

void add_mantissa_digit(DecimalReading& reading, int digit) {
    if (reading.point_written) {
        ++reading.digits_after_point;
    }
    if (digit == 0 && reading.significant_digits == 0) {
        if (reading.point_written) {
            --reading.scale;
        }
        return;
    }
    ++reading.significant_digits;
    if (reading.significant_digits <= kept_digits) {
        reading.mantissa = reading.mantissa * 10 + static_cast<std::uint64_t>(digit);
        if (reading.point_written) {
            --reading.scale;
        }
    } else if (!reading.point_written) {
        ++reading.scale;
    }
}

void read_exponent(DecimalCursor& in, DecimalReading& reading) {
    reading.exponent_letter_written = true;
    in.advance();
    bool negative = false;
    const int sign = in.peek();
    if (sign == '+' || sign == '-') {
        negative = sign == '-';
        in.advance();
    }
    int magnitude = 0;
    while (is_digit(in.peek())) {
        magnitude = std::min(magnitude * 10 + (in.peek() - '0'), exponent_clamp + 1);
        in.advance();
    }
    magnitude = std::min(magnitude, exponent_clamp);
    reading.exponent = negative ? -magnitude : magnitude;
}

// The whole digits up to the first blank, point or other code, as nearly
// every number typed is written, read before anything else of the number.
// With no point yet and at most 19 digits, a digit only adds to the
// mantissa and needs no test for blanks; the mantissa is non-zero from the
// first significant digit on, which counts them. Past 19 codes, leading
// zeros among them, the general loop takes what is left.
void read_plain_digits(DecimalCursor& in, DecimalReading& reading) {
    const std::string_view text = in.text;
    std::size_t position = in.position;
    const std::size_t end = std::min(text.size(), position + kept_digits);
    std::uint64_t mantissa = 0;
    int significant_digits = 0;
    for (; position < end; ++position) {
        const unsigned digit = static_cast<unsigned char>(text[position]) - unsigned{'0'};
        if (digit > 9) {
            break;
        }
        mantissa = mantissa * 10 + digit;
        significant_digits += mantissa != 0 ? 1 : 0;
    }
    in.position = position;
    reading.mantissa = mantissa;
    reading.significant_digits = significant_digits;
}

DecimalReading read_decimal(DecimalCursor& in) {
    DecimalReading reading;
    const int sign = in.peek();
    if (sign == '+' || sign == '-') {
        reading.negative = sign == '-';
        in.advance();
    }
    read_plain_digits(in, reading);
    for (;;) {
        const int c = in.peek();
        if (is_digit(c)) {
            add_mantissa_digit(reading, c - '0');
        } else if (c == '.' && !reading.point_written) {
            reading.point_written = true;
        } else {
            break;
        }
        in.advance();
    }
    if (is_exponent_letter(in.peek())) {
        read_exponent(in, reading);
    }
    return reading;
}

// The text handed to from_chars: at most 19 digits, 'e', a sign and 5 digits.
struct ConversionText {
    std::array<char, 32> chars{};
    std::size_t length = 0;

    void put(char c) { chars[length++] = c; }
    void put_number(std::uint64_t number) {
        std::array<char, 20> reversed{};
        std::size_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0 && count < reversed.size());
        while (count > 0) {
            put(reversed[--count]);
        }
    }
};

// The value with the point moved `power_of_ten` places to the right.
double decimal_value(const DecimalReading& reading, int power_of_ten) {
    if (reading.mantissa == 0) {
        return 0;
    }
    const double magnitude = nearest_double(reading.mantissa, reading.scale + reading.exponent + power_of_ten);
    if (magnitude == 0) {
        return 0;
    }
    return reading.negative ? -magnitude : magnitude;
}

// The value as a whole number, when it is small enough to test at all.
std::optional<std::int64_t> whole_value(const DecimalReading& reading) {
    if (reading.significant_digits > 10) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(reading.mantissa);
    return reading.negative ? -magnitude : magnitude;
}

bool whole_value_within(const DecimalReading& reading, std::int64_t low, std::int64_t high) {
    if (reading.point_written || reading.exponent_letter_written) {
        return false;
    }
    const std::optional<std::int64_t> value = whole_value(reading);
    return value && *value >= low && *value <= high;
}

// At most four digits after the point, and value x 10000 in the 64-bit range.
bool fits_currency(const DecimalReading& reading) {
    if (reading.exponent_letter_written || reading.digits_after_point > 4 ||
        reading.significant_digits > kept_digits) {
        return false;
    }
    std::uint64_t factor = 1;
    for (int shift = 4 + reading.scale; shift > 0; --shift) {
        factor *= 10;
    }
    const std::uint64_t limit =
        reading.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    return reading.mantissa <= limit / factor;
}

bool decimal_mark_accepted(int mark, const DecimalReading& reading) {
    switch (mark) {
        case '!':
        case '#':
            return true;
        case '%':
            return whole_value_within(reading, -32768, 32767);
        case '&':
            return whole_value_within(reading, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
        case '@':
            return fits_currency(reading);
        default:
            return true;
    }
}

double decimal_number(std::string_view text, int power_of_ten) {
    DecimalCursor in{text.substr(0, examined_characters)};
    const DecimalReading reading = read_decimal(in);
    const double value = decimal_value(reading, power_of_ten);
    if (!decimal_mark_accepted(in.peek(), reading)) {
        raise_error(ErrorSite::decimal_type_mark);
    }
    return value;
}

int radix_digit(int c, unsigned base) {
    int value = 16;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    }
    return static_cast<unsigned>(value) < base ? value : -1;
}

// text starts with the ampersand.
double radix_number(std::string_view text) {
    std::size_t prefix = 1;
    unsigned base = 8;
    if (text.size() > 1) {
        const char letter = text[1];
        if (letter == 'H' || letter == 'h') {
            base = 16;
            prefix = 2;
        } else if (letter == 'O' || letter == 'o') {
            prefix = 2;
        }
    }
    const std::string_view rest = text.substr(prefix, examined_characters);
    std::size_t position = 0;
    bool negative = false;
    if (position < rest.size() && (rest[position] == '+' || rest[position] == '-')) {
        negative = rest[position] == '-';
        ++position;
    }
    // Reading stops at a digit that would need more than 32 bits.
    std::uint64_t magnitude = 0;
    while (position < rest.size()) {
        const int digit = radix_digit(static_cast<unsigned char>(rest[position]), base);
        if (digit < 0) {
            break;
        }
        const std::uint64_t next = magnitude * base + static_cast<unsigned>(digit);
        if (next > 0xFFFFFFFFu) {
            break;
        }
        magnitude = next;
        ++position;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    const std::int32_t result =
        bits <= 0xFFFFu ? static_cast<std::int16_t>(bits) : static_cast<std::int32_t>(bits);
    const int mark = position < rest.size() ? static_cast<unsigned char>(rest[position]) : end_of_text;
    if (mark == '%' && (result < -32768 || result > 32767)) {
        raise_error(ErrorSite::integer_type_mark);
    }
    if (mark == '&') {
        const std::int64_t written =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        if (written < std::numeric_limits<std::int32_t>::min() ||
            written > std::numeric_limits<std::int32_t>::max()) {
            raise_error(ErrorSite::long_type_mark);
        }
        return static_cast<double>(written);
    }
    return result;
}

// Nothing but digits, at most 15 of them, as nearly every number typed:
// the value is the whole number they make, which a Double holds exactly,
// and there is no point, exponent, blank or type mark to look for.
std::optional<double> plain_whole_number(std::string_view text) {
    constexpr std::size_t exact_digits = 15;  // 10^15 is below 2^53
    if (text.size() > exact_digits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return static_cast<double>(value);
}

}  // namespace

// By std::from_chars over the digits and the exponent. The power stays
// within a few tens of thousands, so it always fits the text; from_chars
// reports both overflow and underflow to zero as out of range, and the
// power's sign tells them apart (a 19-digit mantissa with a negative power
// is below 10^19).
double nearest_double_by_text(std::uint64_t mantissa, int power) {
    ConversionText text;
    text.put_number(mantissa);
    text.put('e');
    if (power < 0) {
        text.put('-');
    }
    text.put_number(static_cast<std::uint64_t>(std::abs(power)));
    const char* const end = text.chars.data() + text.length;
    double value = 0;
    const std::from_chars_result result = std::from_chars(text.chars.data(), end, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (power >= 0) {
            raise_error(ErrorSite::number_beyond_double);
        }
        return 0;
    }
    return value;
}

// Spaces first, many at a time: a long run of them is common, a tab or a
// line feed among them is not, and the test for all three costs two
// comparisons more a blank.
std::string_view without_leading_blanks_scanned(std::string_view text) {
    std::size_t start = leading_spaces(text);
    if (start < text.size() && is_leading_blank(text[start])) {
        while (start < text.size() && is_leading_blank(text[start])) {
            ++start;
        }
    }
    return text.substr(start);
}

double text_to_number(std::string_view text) {
    const std::string_view number = without_leading_blanks(text);
    if (number.empty()) {
        return 0;
    }
    if (const std::optional<double> whole = plain_whole_number(number)) {
        return *whole;
    }
    return number.front() == '&' ? radix_number(number) : decimal_number(number, 0);
}

double scaled_text_to_number(std::string_view text, int power_of_ten) {
    return decimal_number(without_leading_blanks(text), power_of_ten);
}

}  // namespace numbers
