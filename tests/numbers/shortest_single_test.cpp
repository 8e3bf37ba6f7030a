// The shortest text of a Single from its own digit search: a table of the
// edges (powers of ten, the ends of the range, the edges between plain and
// E notation, decimals on a bound, exact ties between two shortest
// decimals) and a sample of random bit patterns, each against
// std::to_chars.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "numbers/number_display.h"
#include "numbers/shortest_single.h"

namespace {

std::string shortest(float value) { return std::string(numbers::shortest_chars(value).view()); }

std::string library_text(float value) {
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    return {text, written.ptr};
}

float single_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct Case {
    std::uint32_t bits;
    std::string_view text;
};

TEST(ShortestSingle, EdgesAsWritten) {
    const Case cases[] = {
        {0x00000001, "1e-45"},          // the smallest Single
        {0x00000002, "3e-45"},
        {0x00000007, "1e-44"},
        {0x00000008, "1.1e-44"},
        {0x000116C2, "1e-40"},
        {0x006CE3EE, "1e-38"},
        {0x007FFFFF, "1.1754942e-38"},  // the largest below the normal range
        {0x00800000, "1.1754944e-38"},  // the smallest normal one
        {0x01000000, "2.3509887e-38"},  // a power of two, its neighbour below nearer
        {0x0D800000, "7.888609e-31"},
        {0x3727C5AB, "9.999999e-06"},   // around 1e-5
        {0x3727C5AC, "1e-05"},
        {0x3727C5AD, "1.0000001e-05"},
        {0x38D1B68E, "9.9999e-05"},     // around 1e-4, where the text turns plain
        {0x38D1B716, "9.999999e-05"},
        {0x38D1B717, "0.0001"},
        {0x38D1B718, "0.000100000005"},
        {0x3F7FFFFF, "0.99999994"},
        {0x3F800000, "1"},
        {0x3F800001, "1.0000001"},
        {0x47C34FFF, "99999.99"},       // around 1e5
        {0x47C35000, "100000"},
        {0x47C35001, "100000.01"},
        {0x497423FF, "999999.94"},      // around 1e6, where E notation comes back
        {0x49742400, "1e+06"},
        {0x49742401, "1.00000006e+06"},
        {0x4B000001, "8.388609e+06"},
        {0x4B800000, "1.6777216e+07"},
        {0x6C800000, "1.2379401e+27"},
        {0x7E967699, "1e+38"},
        {0x7F7FFFFF, "3.4028235e+38"},  // the largest Single
        // A shorter decimal exactly on a bound: it reads back from an even
        // significand only.
        {0x4C4CAF6C, "5.365701e+07"},
        {0x4C1DA39D, "4.1324148e+07"},
        // Exactly halfway between two shortest decimals: the even one.
        {0x39800000, "0.00024414062"},
        {0x3AC00000, "0.0014648438"},
        {0x3C880000, "0.016601562"},
        {0x474CCCF0, "52428.938"},
        {0x484CCCE8, "209715.62"},
        {0x4980000E, "1.0485778e+06"},
        {0x499999AA, "1.2582932e+06"},
        {0xB9800000, "-0.00024414062"},
        {0xC9742400, "-1e+06"},
        {0x80000001, "-1e-45"},
    };
    for (const Case& c : cases) {
        const float value = single_of(c.bits);
        EXPECT_EQ(shortest(value), c.text) << std::hex << c.bits;
        EXPECT_EQ(shortest(value), library_text(value)) << std::hex << c.bits;
    }
}

// Each 10^e reads back from "1e" and e alone.
TEST(ShortestSingle, PowersOfTen) {
    for (int e = -45; e <= 38; ++e) {
        const std::string typed = "1e" + std::to_string(e);
        const float value = std::strtof(typed.c_str(), nullptr);
        EXPECT_EQ(shortest(value), library_text(value)) << typed;
        EXPECT_EQ(numbers::shortest_decimal(value).digits, 1U) << typed;
        EXPECT_EQ(numbers::shortest_decimal(value).exponent, e) << typed;
    }
}

struct DecimalCase {
    float value;
    std::uint32_t digits;
    int exponent;
};

TEST(ShortestSingle, DigitsWithoutTrailingZeros) {
    const DecimalCase cases[] = {
        {1, 1, 0},          {50, 5, 1},          {1e10F, 1, 10},       {0.159F, 159, -3},
        {33829.785F, 33829785, -3}, {16777216, 16777216, 0}, {3.4028235e38F, 34028235, 31},
        {std::bit_cast<float>(std::uint32_t{1}), 1, -45},
    };
    for (const DecimalCase& c : cases) {
        const numbers::ShortestDecimal decimal = numbers::shortest_decimal(c.value);
        EXPECT_EQ(decimal.digits, c.digits) << c.value;
        EXPECT_EQ(decimal.exponent, c.exponent) << c.value;
    }
}

// The neighbours of every power of two, where the interval changes shape.
TEST(ShortestSingle, AroundEveryPowerOfTwo) {
    for (std::uint32_t field = 0; field < 255; ++field) {
        const std::uint32_t power = field << 23U;
        for (const std::uint32_t bits : {power, power + 1, power + 2, power - 1, power - 2}) {
            const float value = single_of(bits);
            if (value > 0 && std::isfinite(value)) {
                EXPECT_EQ(shortest(value), library_text(value)) << std::hex << bits;
            }
        }
    }
}

TEST(ShortestSingle, RandomBitPatterns) {
    std::mt19937 random(20270102);
    int checked = 0;
    int mismatches = 0;
    while (checked < 300'000) {
        const float value = single_of(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(value)) {
            continue;
        }
        ++checked;
        if (shortest(value) != library_text(value) && ++mismatches <= 10) {
            ADD_FAILURE() << std::hex << std::bit_cast<std::uint32_t>(value) << ": " << shortest(value)
                          << " against " << library_text(value);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
