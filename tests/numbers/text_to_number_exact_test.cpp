// Numbers whose digits and power of ten are both exact Doubles, and those
// just past that range: the result must be what strtod gives, correctly
// rounded, at and around every edge.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "numbers/text_to_number.h"

namespace {

// Compares bit patterns, so a result one unit off or a zero of the wrong sign fails. A failed
// ASSERT leaves this helper alone; the caller's loop goes on to its next text.
void expect_same_as_strtod(const std::string& text) {
    double expected = std::strtod(text.c_str(), nullptr);
    // Minus zero compares equal to 0, so this turns the -0.0 that strtod gives for "-0.0" into
    // plain zero.
    if (expected == 0) {
        expected = 0;  // text never yields a negative zero
    }
    const double value = numbers::text_to_number(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
        << '"' << text << "\" gave " << value << ", strtod " << expected;
}

// Above this, odd integers are no longer Doubles: 2^53 + 1 lies halfway and rounds to even, down
// to 2^53, while 2^53 + 3 rounds up to 2^53 + 4.
constexpr std::uint64_t two_to_53 = std::uint64_t{1} << 53;

TEST(TextToNumberExact, MantissasAroundTwoToThe53) {
    const std::vector<std::uint64_t> mantissas = {
        1, 7, two_to_53 - 3, two_to_53 - 1, two_to_53, two_to_53 + 1, two_to_53 + 3, 9999999999999999,
        12345678901234567, 99999999999999999,
    };
    for (const std::uint64_t mantissa : mantissas) {
        // 10^22 is the largest power of ten that is an exact Double, so this range crosses the
        // limit in both directions.
        for (int power = -30; power <= 30; ++power) {
            expect_same_as_strtod(std::to_string(mantissa) + "e" + std::to_string(power));
        }
    }
}

TEST(TextToNumberExact, PointsAndPowersAroundTheExactRange) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(53);
    for (int i = 0; i < 200000; ++i) {
        const int digit_count = 1 + static_cast<int>(random() % 18);
        std::string digits;
        for (int d = 0; d < digit_count; ++d) {
            digits.push_back(static_cast<char>('0' + random() % 10));
        }
        // The point may fall before the first digit or after the last, since digits.size() itself
        // is a possible position.
        const auto point_at = static_cast<std::size_t>(random() % (digits.size() + 1));
        std::string text = digits;
        text.insert(point_at, 1, '.');
        // The remainder 0 to 60 is taken before the cast, which gives -30 to 30.
        const int power = static_cast<int>(random() % 61) - 30;
        if (random() % 2 == 0) {
            text += 'e';
            text += std::to_string(power);
        }
        if (random() % 4 == 0) {
            text.insert(0, 1, '-');
        }
        expect_same_as_strtod(text);
    }
}

}  // namespace
