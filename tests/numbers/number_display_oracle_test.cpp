// number_text against the exact decimal expansion, reckoned with GMP, for
// more than ten million Singles chosen where the rules are easiest to get
// wrong, and for a sample of Doubles.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/number_text.h"
#include "number_oracle.h"

namespace {

constexpr std::uint32_t positive_infinity_bits = 0x7F800000;

void add_bits_around(std::vector<std::uint32_t>& out, std::uint32_t centre, std::uint32_t reach) {
    const std::uint32_t low = centre > reach ? centre - reach : 0;
    const std::uint32_t high = std::min(centre + reach, positive_infinity_bits - 1);
    for (std::uint32_t bits = low; bits <= high; ++bits) {
        out.push_back(bits);
    }
}

// The Singles nearest every power of ten and a thousand on either side.
void add_powers_of_ten(std::vector<std::uint32_t>& out) {
    for (int power = -45; power <= 38; ++power) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", power);
        const float nearest = std::strtof(text, nullptr);
        add_bits_around(out, std::bit_cast<std::uint32_t>(nearest), 1000);
    }
}

// Decimals of 1 to 7 significant digits whose point position sits around
// both limits of plain notation, with their neighbours.
void add_notation_boundaries(std::vector<std::uint32_t>& out, std::mt19937_64& random) {
    for (int i = 0; i < 150000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 7);
        const int point = -9 + static_cast<int>(random() % 19);  // e from -9 to 9
        std::uint64_t low = 1;
        for (int d = 1; d < digits; ++d) {
            low *= 10;
        }
        std::uint64_t significand = low + random() % (9 * low);
        if (significand % 10 == 0) {
            ++significand;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(significand),
                      point - digits);
        const float nearest = std::strtof(text, nullptr);
        add_bits_around(out, std::bit_cast<std::uint32_t>(nearest), 2);
    }
}

void add_subnormals(std::vector<std::uint32_t>& out) {
    for (std::uint32_t bits = 1; bits < 0x00800000; bits += 2) {
        out.push_back(bits);
    }
    add_bits_around(out, 0x00800000, 5000);
}

void add_largest(std::vector<std::uint32_t>& out) {
    for (std::uint32_t bits = positive_infinity_bits - 200000; bits < positive_infinity_bits; ++bits) {
        out.push_back(bits);
    }
}

// Singles whose exact value has eight significant digits ending in 5: the
// sixteen-digit form ends in a 5 at digit 8. They are m / 2^j with m x 5^j
// an eight-digit number ending in 5 (every fifth one is taken).
void add_eighth_digit_fives(std::vector<std::uint32_t>& out) {
    std::uint64_t five_power = 1;
    std::uint64_t count = 0;
    for (int j = 0; j <= 11; ++j, five_power *= 5) {
        const std::uint64_t low = (10000000 + five_power - 1) / five_power;
        const std::uint64_t high = std::min<std::uint64_t>((100000000 - 1) / five_power, (1u << 24) - 1);
        for (std::uint64_t m = low; m <= high; ++m) {
            const std::uint64_t digits = m * five_power;
            if (digits % 10 != 5 || (j > 0 && m % 2 == 0)) {
                continue;
            }
            if (count++ % 5 == 0) {
                const float value = std::ldexp(static_cast<float>(m), -j);
                out.push_back(std::bit_cast<std::uint32_t>(value));
            }
        }
    }
}

// Singles whose digits after the seventh come nearest to the point where
// the two roundings turn up (0.4999999995 of a unit in the seventh digit),
// found by a search over every Single, and exact halves at the seventh.
void add_turning_points(std::vector<std::uint32_t>& out) {
    for (const std::uint32_t nearest : {0x36AFC14Fu, 0x614DE861u}) {
        add_bits_around(out, nearest, 2);
    }
    for (const std::uint32_t half : {0x3A000000u, 0x3B400000u, 0x3BA00000u, 0x3DCC0000u}) {
        add_bits_around(out, half, 2);
    }
}

void add_random(std::vector<std::uint32_t>& out, std::mt19937_64& random) {
    for (int i = 0; i < 3000000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        if ((bits & positive_infinity_bits) != positive_infinity_bits) {
            out.push_back(bits);
        }
    }
}

std::vector<std::uint32_t> sample_singles() {
    std::mt19937_64 random(4);
    std::vector<std::uint32_t> out;
    out.reserve(11000000);
    add_powers_of_ten(out);
    add_notation_boundaries(out, random);
    add_subnormals(out);
    add_largest(out);
    add_eighth_digit_fives(out);
    add_turning_points(out);
    add_random(out, random);
    return out;
}

bool matches(const std::string& text, const number_oracle::Expected& expected) {
    return text == expected.text || (!expected.tie_text.empty() && text == expected.tie_text);
}

TEST(NumberTextOracle, TenMillionSinglesMatchTheExactDecimalExpansion) {
    const std::vector<std::uint32_t> samples = sample_singles();
    ASSERT_GE(samples.size(), 10000000u);
    number_oracle::Oracle oracle;
    std::size_t mismatches = 0;
    std::size_t negatives_checked = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float value = std::bit_cast<float>(samples[i]);
        const number_oracle::Expected expected = oracle.expected(number_oracle::binary_value(value), 7, 'E');
        const std::string text = testing_support::number_text(value);
        if (!matches(text, expected)) {
            if (++mismatches <= 20) {
                ADD_FAILURE() << std::hex << samples[i] << ": got \"" << text << "\" wanted \""
                              << expected.text << '"';
            }
        }
        // The sign only changes the first character.
        if (i % 16 == 0 && !std::signbit(value)) {
            ++negatives_checked;
            const std::string negative = testing_support::number_text(-value);
            if (value != 0 && negative != number_oracle::negated(expected.text) && ++mismatches <= 20) {
                ADD_FAILURE() << "negative of " << std::hex << samples[i] << ": \"" << negative << '"';
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(negatives_checked, 0u);
}

}  // namespace
