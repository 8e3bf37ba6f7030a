/*
 * Pins down how text becomes a Double: which spellings count, where reading stops, how the result
 * rounds and which error number comes out. Tables of texts go through expect_values and
 * expect_errors, where error_of turns the outcome of a call into a number, 0 for none. Random
 * texts are then held against strtod, and the texts shown for Singles are read back within a
 * bound. The last tests tie nearest_double and scaled_text_to_number to text_to_number, so that
 * the ways to a Double agree bit for bit, and check the skipping of leading blanks.
 */
#include "numbers/text_to_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_time_errors.h"
#include "support/number_text.h"
#include "support/error_of.h"

namespace {

using namespace std::string_literals;

// Concatenates pieces (kept apart from operator+ on literals, which GCC 12
// warns about falsely).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

std::string repeated(std::size_t count, char c) {
    // The parentheses matter: braces would choose the initializer-list constructor and take count
    // as a character.
    return std::string(count, c);
}

using testing_support::error_of;

struct ValueCase {
    std::string text;
    double value;
};

// Expects no error and the exact bits of the value, so a row with 0.0 rejects minus zero. EXPECT
// rather than ASSERT lets the remaining rows run after a failure.
void expect_values(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        // A start value that no row expects, so a call that fails before assigning cannot pass by
        // chance.
        double value = -12345;
        const int error = error_of([&] { value = numbers::text_to_number(c.text); });
        EXPECT_EQ(error, 0) << '"' << c.text << '"';
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << '"' << c.text << "\" gave " << value << " wanted " << c.value;
    }
}

// An error of 0 is allowed too; such a row says that the text reads without error and leaves the
// value open.
struct ErrorCase {
    std::string text;
    int error;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of([&] { numbers::text_to_number(c.text); }), c.error) << '"' << c.text << '"';
    }
}

// Text in which no digit can be read gives zero and no error. In "++5" the second sign ends the
// number before its digit is reached, and "-0" must lose its sign.
TEST(TextToNumber, TextWithoutANumberIsPositiveZero) {
    expect_values({
        {"", 0.0},       {"   ", 0.0},  {"+", 0.0},   {"-", 0.0},   {".", 0.0},
        {"abc", 0.0},    {"-0", 0.0},   {"-.", 0.0},  {"E5", 0.0},  {"-E5", 0.0},
        {"-0.000", 0.0}, {"\t\n ", 0.0}, {"-0E5", 0.0}, {"0", 0.0}, {"- . E", 0.0},
        {"\r", 0.0},     {"++5", 0.0},  {"$5", 0.0},
    });
}

// Blanks, tabs and line ends inside a decimal number are skipped, so "4\r2\n\t 0" is 420. The
// first character that cannot continue the number ends it: "1.2.3" is 1.2 and "1E5.5" is 100000.
// An exponent without digits counts as zero, as in "1E+-5", and D serves as well as E.
TEST(TextToNumber, DecimalGrammar) {
    expect_values({
        {"12abc", 12},
        {"1,000", 1},
        {"1 000", 1000},
        {"- 5", -5},
        {"+5", 5},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"1D3", 1000},
        {"1d-2", 0.01},
        {"2.5E-3", 0.0025},
        {"1E", 1},
        {"1E+", 1},
        {"1E-", 1},
        {"1E 5", 100000},
        {"1Ex5", 1},
        {"1E5.5", 100000},
        {"1E+-5", 1},
        {"  42", 42},
        {"\t\n42", 42},
        {"\r42", 42},
        {"4\r2\n\t 0", 420},
        {" - 1 . 5 e - 2 ", -0.015},
        {"007", 7},
        {"0.00125", 0.00125},
        {"00.00125e3", 1.25},
        {"123.456", 123.456},
        {"-123.456e-7", -123.456e-7},
        {"1e0010", 1e10},
        {"159", 159},
        {"1000", 1000},
        {"3.4E38", 3.4e38},
        {"1E-50", 1e-50},
        {"0.1", 0.1},
        {"12E", 12},
        {"        7", 7},
        {"         \t 7", 7},
        {"        \n 7", 7},
        {"                7", 7},
        {"       \t        7", 7},
        {"0000000000000000000000123", 123},
        {"0000000000000000000.5", 0.5},
        {"1234567890123456789 1", 12345678901234567891.0},
        {"12345678901234567890", 12345678901234567890.0},
        {"1234567890123456789.5", 1234567890123456789.0},
        {"999999999999999", 999999999999999.0},
        {"9999999999999999", 1e16},
        {"9007199254740993", 9007199254740992.0},
        {"000000000000000000007", 7},
        {"7 ", 7},
        {"7%", 7},
    });
}

// "18446744073709553670" differs from its neighbours in the 19th digit: it stands for ...670,
// above the halfway point ...664, and rounds up, while ...667 is taken as ...660 and rounds down.
// Dropped digits before the point still count in the power of ten, so 25 digits become 19 digits
// times 10^6. Leading zeros use up none of the 19.
TEST(TextToNumber, NineteenDigitsAreKept) {
    expect_values({
        // The 20th digit counts as zero: 2^64 + 2048 lies halfway to the
        // next Double above 2^64, so ...665 read in full would round up.
        {"18446744073709553665", 18446744073709551616.0},
        {"18446744073709553667", 18446744073709551616.0},
        {"18446744073709553670", 18446744073709555712.0},
        {"1844674407370955367", 1844674407370955367.0},
        {"1234567890123456789012345", 1234567890123456789e6},
        {"1234567890123456789.987654", 1234567890123456789.0},
        {"0.00000000001234567890123456789999", 1234567890123456789e-29},
        {joined({".", repeated(200, '0'), "1e200"}), 0.1},
        {joined({repeated(200, '0'), "5"}), 5},
    });
}

// Results too small become zero without an error, and those too large give error 6. Half the
// smallest denormal is about 2.47E-324, so 3E-324 rounds up to it and 2E-324 down to zero. Digits
// and exponent count together: 1 with 200 zeros and E-500 is 1e-300.
TEST(TextToNumber, RangeOfTheDouble) {
    expect_values({
        {"1.7976931348623158E+308", DBL_MAX},
        {"-1.7976931348623158E+308", -DBL_MAX},
        {"1.797693134862315807E+308", DBL_MAX},
        {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
        {"3E-324", std::numeric_limits<double>::denorm_min()},
        {"2E-324", 0.0},
        {"1E-320", 1e-320},
        {"2.2250738585072014E-308", DBL_MIN},
        {"1E-400", 0.0},
        {"-1E-400", 0.0},
        {"1E-40000", 0.0},
        {"99999999999999999999999999E-40000", 0.0},
        {"1E-99999999999999", 0.0},
        {joined({"1", repeated(200, '0'), "E-500"}), 1e-300},
    });
    // Halfway from DBL_MAX to 2^1024 lies just below 1.797693134862315808E+308, so that text
    // overflows, while the one ending in 807 still rounds to DBL_MAX. A 1 with 100 zeros and E300
    // is 1E400 and overflows although its exponent alone would fit.
    expect_errors({
        {"1.7976931348623159E+308", 6},
        {"1.797693134862315808E+308", 6},
        {"-1.7976931348623159E+308", 6},
        {"1E400", 6},
        {"-1E400", 6},
        {"1E40000", 6},
        {"123456789012345678901234567890E40000", 6},
        {joined({repeated(250, '9'), "E40000"}), 6},
        {"1E99999999999999", 6},
        {joined({"1", repeated(100, '0'), "E300"}), 6},
    });
}

// Without a type mark, a pattern that fits in 16 bits is read as a signed 16-bit number: &HFFFF is
// -1, but &H10000 is 65536. Larger ones are signed 32-bit numbers. A minus goes after the prefix
// and is applied before that folding, so &H-FFFF is -65535. Unlike in decimals, a blank between
// digits ends the number: "&H1 0" is 1.
TEST(TextToNumber, RadixNumbers) {
    expect_values({
        {"&H10", 16},        {"&h1f", 31},        {"&O17", 15},          {"&17", 15},
        {"&o777", 511},      {"&O19", 1},         {"&HFFFF", -1},        {"&H8000", -32768},
        {"&H7FFF", 32767},   {"&H10000", 65536},  {"&HFFFFFFFF", -1},    {"&H80000000", -2147483648.0},
        {"&H-10", -16},      {"&H+10", 16},       {"&H", 0},             {"&H-", 0},
        {"&HZ", 0},          {"& H10", 0},        {"-&H10", 0},          {"&", 0},
        {"&8", 0},           {"  &H10", 16},      {"\t\n&H10", 16},      {"&H10 %", 16},
        {"&H1 0", 1},        {"&HfF", 255},       {"&-1", -1},           {"&H-8000", -32768},
        {"&H-FFFF", -65535}, {"&o-0", 0},
    });
}

// A mark at the end of the text sets the range that the number must fit: 16 bits for %, 32 bits
// for &, and for @ a 64-bit count of ten-thousandths. It works even after characters that ended
// the number, as in "12abc%". On radix numbers it also decides the folding: &HFFFF& is 65535 and
// &HFFFF% is -1.
TEST(TextToNumber, TypeMarks) {
    expect_values({
        {"12%", 12},
        {"-32768%", -32768},
        {"32767%", 32767},
        {"0000000000000012%", 12},
        {"%", 0},
        {"  %", 0},
        {"-%", 0},
        {"12 %", 12},
        {"2147483647&", 2147483647},
        {"-2147483648&", -2147483648.0},
        {"\r&", 0},
        {"5!", 5},
        {"5#", 5},
        {"1.5!", 1.5},
        {"1E3#", 1000},
        {"12abc%", 12},
        {"12.3456@", 12.3456},
        {"922337203685477.5807@", 922337203685477.5807},
        {"-922337203685477.5808@", -922337203685477.5808},
        {"5@", 5},
        {"&HFFFF&", 65535},
        {"&HFFFF%", -1},
        {"&H8000%", -32768},
        {"&H7FFFFFFF&", 2147483647},
        {"&H-80000000&", -2147483648.0},
        {"&H10!", 16},
        {"&H10#", 16},
        {"&H10@", 16},
        {"&O-17&", -15},
    });
    // Error 13 means that the number does not suit its mark. For % and & the spelling counts as
    // well as the value: "1.0%" and "1E2%" fail though both are whole numbers in range.
    // &H80000000& fails because the pattern is taken as positive 2147483648, one past the limit.
    expect_errors({
        {"32768%", 13},
        {"-32769%", 13},
        {"1.5%", 13},
        {"1.0%", 13},
        {"1E2%", 13},
        {"E%", 13},
        {".%", 13},
        {"32768 %", 13},
        {"12345678901%", 13},
        {"2147483648&", 13},
        {"-2147483649&", 13},
        {"1.5&", 13},
        {"12.34567@", 13},
        {"1E2@", 13},
        {"922337203685477.5808@", 13},
        {"99999999999999999999@", 13},
        {"&H10000%", 13},
        {"&HFFFFFFFF&", 13},
        {"&H80000000&", 13},
        {"&H-80000001&", 13},
        // The value is formed before the mark is looked at.
        {"1E400%", 6},
    });
}

// With 254 zeros before "12" the 1 is the 255th character and the 2 is not seen, so the value is
// 1. Leading spaces do not count towards the 255, but carriage returns do. In radix numbers the
// count starts after the prefix: &H, 254 zeros and a 1 still give 1.
TEST(TextToNumber, OnlyTheFirst255CharactersAreExamined) {
    expect_values({
        {joined({repeated(254, '0'), "12"}), 1},
        {joined({repeated(253, '0'), "12"}), 12},
        {joined({repeated(300, ' '), "5"}), 5},
        {joined({repeated(300, '\r'), "5"}), 0},
        {joined({"1", repeated(254, ' '), "%"}), 1},
        {joined({"&H", repeated(255, '0'), "1"}), 0},
        {joined({"&H", repeated(254, '0'), "1"}), 1},
        {joined({"&", repeated(254, '0'), "17"}), 1},
    });
    // A mark past the limit has no effect: 40000 with 249 blanks puts % in place 255 and fails the
    // 16-bit range, while one more blank hides it and the text reads without error.
    expect_errors({
        {joined({"1", repeated(253, ' '), "%x"}), 0},
        {joined({"40000", repeated(249, ' '), "%"}), 13},
        {joined({"40000", repeated(250, ' '), "%"}), 0},
        {joined({"&H", repeated(254, '0'), "FFFFF%"}), 0},
        {joined({"&H", repeated(249, '0'), "FFFFF%"}), 13},
    });
}

// Nine hex digits need 36 bits. The values expected here are those of the first eight digits, so
// &H123456789 gives 0x12345678.
TEST(TextToNumber, RadixBeyondThirtyTwoBitsStopsAtTheOverflowingDigit) {
    // The value is not defined; reading must stop without harm.
    expect_values({{"&HFFFFFFFFF", -1}, {"&H123456789", 0x12345678}});
}

// Random decimal texts in many spellings, against strtod on the canonical
// spelling of the same kept digits.
struct RandomText {
    std::string text;      // what is typed
    std::string canonical; // what strtod reads: kept digits, point, exponent
    bool has_digits = false;
};

// Builds both spellings side by side from the same draws: parts collects the typed text piece by
// piece, and the canonical one is put together at the end. The draws share one generator, so
// adding or moving one changes all samples after it.
RandomText random_decimal_text(std::mt19937_64& random) {
    // Gives 0 to n - 1; n must be above zero, which is why callers add 1 where a size may be zero.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string digits = "0123456789";
    std::vector<std::string> parts;  // pieces of the typed text, blanks go between
    RandomText result;

    // 0 stands for no sign, 1 for plus and 2 for minus; the exponent's sign below uses the same
    // coding.
    const int sign = pick(3);
    if (sign > 0) {
        parts.push_back(sign == 1 ? "+" : "-");
    }
    // Mantissa: leading zeros sometimes, up to 30 digits, a point somewhere.
    std::string mantissa;
    // Length and zeros may both be 0, which leaves a text without digits. The most is 11 zeros and
    // 30 digits, 41 in all.
    const int length = pick(31);
    const int zeros = pick(4) == 0 ? pick(12) : 0;
    mantissa.append(static_cast<std::size_t>(zeros), '0');
    for (int i = 0; i < length; ++i) {
        mantissa.push_back(digits[static_cast<std::size_t>(pick(10))]);
    }
    const bool point = pick(2) == 0;
    // An index into the digits before the point is put in. It serves both spellings, because
    // dropped digits are overwritten below and not removed.
    const std::size_t point_at = point ? static_cast<std::size_t>(pick(static_cast<int>(mantissa.size()) + 1)) : 0;

    // Canonical digits: the 20th significant digit on counts as zero.
    std::string kept = mantissa;
    // Counts from the first digit that is not zero. With 21 digits, 123456789012345678912 becomes
    // 123456789012345678900: same length, so point and exponent keep their meaning.
    int significant = 0;
    for (char& c : kept) {
        if (significant > 0 || c != '0') {
            ++significant;
        }
        if (significant > 19) {
            c = '0';
        }
    }
    result.has_digits = !mantissa.empty();
    std::string typed_mantissa = mantissa;
    std::string canonical_mantissa = kept;
    if (point) {
        typed_mantissa.insert(point_at, 1, '.');
        canonical_mantissa.insert(point_at, 1, '.');
    }
    // One part for each character, so that a blank can later fall between any two of them.
    for (const char c : typed_mantissa) {
        parts.emplace_back(1, c);
    }

    long exponent = 0;
    if (pick(2) == 0) {
        const std::string letters = "EeDd";
        // The letter may be left without digits after it; magnitude then stays 0, in line with
        // "1E" being 1.
        parts.emplace_back(1, letters[static_cast<std::size_t>(pick(4))]);
        const int exponent_sign = pick(3);
        if (exponent_sign > 0) {
            parts.push_back(exponent_sign == 1 ? "+" : "-");
        }
        // Mostly up to three digits, to stay near the range of the Double, and now and then up to
        // seven, to go far beyond it.
        const int exponent_digits = pick(4) == 0 ? pick(8) : pick(4);
        long magnitude = 0;
        for (int i = 0; i < exponent_digits; ++i) {
            const int d = pick(10);
            parts.emplace_back(1, digits[static_cast<std::size_t>(d)]);
            // Capping at each digit keeps the number small, and once at the cap it stays there.
            // With at most 41 mantissa digits the cap cannot change a result: an exponent of that
            // size already means overflow or zero, whatever the digits.
            magnitude = std::min(magnitude * 10 + d, 32768L);
        }
        magnitude = std::min(magnitude, 32767L);
        exponent = exponent_sign == 2 ? -magnitude : magnitude;
    }
    // Something after the number that does not continue it.
    const std::vector<std::string> tails = {"", "x", ",9", " ;", "a", "..", "$"};
    const std::string tail = tails[static_cast<std::size_t>(pick(static_cast<int>(tails.size())))];

    const std::string blanks = " \t\n\r";
    // There are at most 52 parts with at most one blank before each, so the text stays far below
    // the 255 characters examined, and the limit does not disturb the comparison.
    for (const std::string& part : parts) {
        if (pick(6) == 0) {
            result.text.push_back(blanks[static_cast<std::size_t>(pick(4))]);
        }
        result.text += part;
    }
    // When the mantissa has no point and no exponent follows, the first dot of ".." becomes its
    // point and adds nothing to the value; the second ends the number.
    if (tail == ".." && point) {
        result.text += "x";
    } else {
        result.text += tail;
    }
    result.canonical = (sign == 2 ? "-" : "") + canonical_mantissa + "e" + std::to_string(exponent);
    return result;
}

TEST(TextToNumber, AgreesWithStrtodOnTheKeptDigits) {
    std::mt19937_64 random(20240611);
    int overflows = 0;
    for (int i = 0; i < 300000; ++i) {
        const RandomText sample = random_decimal_text(random);
        double expected = 0;
        bool overflow = false;
        // Without digits the canonical text would be something like "e0", which is no number, so
        // the expected value is left at 0 and strtod is not asked.
        if (sample.has_digits) {
            errno = 0;
            expected = std::strtod(sample.canonical.c_str(), nullptr);
            // strtod gives an infinity when the number is too large; text_to_number must raise
            // error 6 for the same text.
            overflow = std::isinf(expected);
            if (expected == 0) {
                expected = 0;  // text never yields a negative zero
            }
        }
        double value = 0;
        const int error = error_of([&] { value = numbers::text_to_number(sample.text); });
        if (overflow) {
            ++overflows;
            ASSERT_EQ(error, 6) << '"' << sample.text << "\" canonical " << sample.canonical;
            continue;
        }
        ASSERT_EQ(error, 0) << '"' << sample.text << '"';
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
            << '"' << sample.text << "\" canonical " << sample.canonical << " gave " << value
            << " strtod " << expected;
    }
    // Makes sure that the samples really reach the overflow branch; a change to the generator
    // could otherwise leave it untested unnoticed.
    EXPECT_GT(overflows, 100);
}

// The text shown for a Single reads back within half a unit of its
// seventh significant digit plus one unit of its sixteenth.
TEST(TextToNumber, ReadsBackNumberText) {
    std::mt19937 random(7);
    std::vector<float> values = {0.1F, 1E-7F, 1E+7F, 3.4E+38F, FLT_MAX, FLT_MIN,
                                 std::numeric_limits<float>::denorm_min(), 9999999.0F, 1.2E-7F};
    for (int i = 0; i < 300000; ++i) {
        // Random bit patterns spread the values over all exponents, where random values from a
        // range would crowd near its top. Infinities and NaN have no number to read back and are
        // dropped.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (const float value : values) {
        const std::string text = testing_support::number_text(value);
        const double read = numbers::text_to_number(text);
        const long double magnitude = std::fabs(static_cast<long double>(value));
        // Zero has no logarithm and no first digit, so it is compared directly.
        if (magnitude == 0) {
            EXPECT_EQ(read, 0.0);
            continue;
        }
        // 10^(e-1) <= magnitude < 10^e
        int e = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        // log10 may round across a whole number near a power of ten, which puts e one off; this
        // moves it back. For 9999999 e is 7, as 10^6 <= 9999999 < 10^7.
        if (std::pow(10.0L, e - 1) > magnitude) {
            --e;
        } else if (std::pow(10.0L, e) <= magnitude) {
            ++e;
        }
        // With e digits before the point the seventh significant digit has the unit 10^(e-7). For
        // 9999999 that is 1, so the bound is 0.5 plus 10^-9.
        const long double bound = 0.5L * std::pow(10.0L, e - 7) + std::pow(10.0L, e - 16);
        const long double difference = std::fabs(static_cast<long double>(read) - value);
        // The small factor leaves room for the rounding of the bound itself.
        ASSERT_LE(difference, bound * (1 + 1e-15L))
            << text << " for " << static_cast<double>(value) << " read " << read;
    }
}

// The very Double that text_to_number gives for the text.
void expect_read_as(double value, std::string_view text) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(numbers::text_to_number(text))) << text;
}

// The one exact-decimal path that the screens' reader and the form share:
// the same Double as the text of those digits, on both sides of the limits
// of one multiply or divide (2^53, 10^22) and of the Double's range.
TEST(TextToNumber, NearestDoubleIsWhatTheTextOfItsDigitsGives) {
    // The value meant is mantissa times 10^power, so {47, -1} is 4.7. The rows with
    // 9007199254740993, which is 2^53 + 1, start from digits that are not an exact Double, and
    // powers 22 and 23 stand on either side of the largest exact power of ten.
    const struct {
        std::uint64_t mantissa;
        int power;
        std::string_view text;
    } cases[] = {
        {0, 0, "0"},
        {1, 0, "1"},
        {47, -1, "4.7"},
        {196599, 3, "196599e3"},
        {1, -6, "1e-6"},
        {9007199254740992, 0, "9007199254740992"},
        {9007199254740993, 0, "9007199254740993"},
        {9007199254740993, -5, "9007199254740993e-5"},
        {9007199254740993, 1, "90071992547409930"},
        {1, 22, "1e22"},
        {1, 23, "1e23"},
        {3, -22, "3e-22"},
        {3, -23, "3e-23"},
        {123456789012345678, 5, "123456789012345678e5"},
        {9999999999999999999u, -30, "9999999999999999999e-30"},
        {17976931348623157, 292, "17976931348623157e292"},
        {5, -324, "5e-324"},
        {2, -324, "2e-324"},
    };
    for (const auto& c : cases) {
        expect_read_as(numbers::nearest_double(c.mantissa, c.power), c.text);
    }
    // 17976931348623159 times 10^292 rounds past DBL_MAX, while the row ending in 157 above is
    // still DBL_MAX.
    EXPECT_EQ(error_of([] { numbers::nearest_double(17976931348623159, 292); }), 6);
    EXPECT_EQ(error_of([] { numbers::nearest_double(1, 400); }), 6);
}

// The power must act on the number as written, with one rounding at the end. Multiplying the
// finished Double of "4.7" by 1000 would round a second time and could miss the Double of "4700".
// The text's own exponent is added in: "1e3" with -12 is 1e-9.
TEST(TextToNumber, AScaledNumberIsTheSameNumberWrittenInFull) {
    const struct {
        std::string_view text;
        int power;
        std::string_view in_full;
    } cases[] = {
        {"196599", 3, "196599000"},
        {"4.7", 3, "4700"},
        {".47", -9, ".00000000047"},
        {"1e3", -12, "1e-9"},
        {"- 2.5", 2, "-250"},
        {"12345678901234567890123", 3, "12345678901234567890123000"},
        {"1.2345678901234567890123", 3, "1234.5678901234567890123"},
        {"1.5", 308, "1.5E308"},
        {"0", 9, "0"},
    };
    for (const auto& c : cases) {
        expect_read_as(numbers::scaled_text_to_number(c.text, c.power), c.in_full);
    }
    // 2E308 is above DBL_MAX, although 1.5E308 in the table still fits.
    EXPECT_EQ(error_of([] { numbers::scaled_text_to_number("2", 308); }), 6);
}

// Runs of spaces of every length around the sizes scanned at once, alone
// and before a tab, a line feed or the number.
TEST(WithoutLeadingBlanks, RunsOfEveryLength) {
    // Starting at 0 covers the case without leading spaces, where nothing may be cut off.
    for (std::size_t count = 0; count <= 140; ++count) {
        const std::string spaces = repeated(count, ' ');
        EXPECT_EQ(numbers::without_leading_blanks(spaces), "") << count;
        // Blanks after the first other character belong to the result and must stay.
        EXPECT_EQ(numbers::without_leading_blanks(spaces + "x  "), "x  ") << count;
        EXPECT_EQ(numbers::without_leading_blanks(spaces + "\t\n 7 "), "7 ") << count;
        EXPECT_EQ(numbers::without_leading_blanks("\t" + spaces + "7"), "7") << count;
        // A carriage return stops the skipping here, although text_to_number itself reads "\r42"
        // as 42.
        EXPECT_EQ(numbers::without_leading_blanks(spaces + "\r7"), "\r7") << count;
        EXPECT_EQ(numbers::text_to_number(spaces + "75"), 75) << count;
    }
}

}  // namespace
