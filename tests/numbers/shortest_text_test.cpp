// The shortest text of a Single that reads back as the same Single, in the
// style of printf's %g: a table of both notations and their edges, and
// every Single of a sample against the %.Pg texts of the C library.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "numbers/number_display.h"
#include "support/in_place_text.h"

namespace {

std::string shortest(float value) { return std::string(numbers::shortest_chars(value).view()); }

struct Case {
    float value;
    std::string_view text;
};

// Plain notation covers decimal exponents -4 to 5. Near 1E6 Singles are 0.0625 apart, so
// 1000000.06F is 1000000.0625, and it takes nine digits to tell it from its neighbours:
// 1.00000006e+06.
TEST(ShortestText, PlainFromATenThousandthToBelowAMillion) {
    const Case cases[] = {
        {1, "1"},
        {50, "50"},
        {159, "159"},
        {1000, "1000"},
        {100000, "100000"},
        {123456, "123456"},
        {999999, "999999"},
        {1e6F, "1e+06"},
        {1234567, "1.234567e+06"},
        {12345678, "1.2345678e+07"},
        {1000000.06F, "1.00000006e+06"},
        {123456789.0F, "1.2345679e+08"},
        {22714284032.0F, "2.2714284e+10"},
        {1589.9999F, "1589.9999"},
        {0.159F, "0.159"},
        {1e-4F, "0.0001"},
        {0.00069115194F, "0.00069115194"},
        {1.5e-5F, "1.5e-05"},
        {1e-10F, "1e-10"},
        {3.4028235e38F, "3.4028235e+38"},
        {1.17549435e-38F, "1.1754944e-38"},
        {std::bit_cast<float>(std::uint32_t{1}), "1e-45"},
        {-2.5F, "-2.5"},
        {0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortest(c.value), c.text) << c.text;
    }
}

// The fewest digits P for which %.Pg reads back, in the notation that %g
// picks by default.
std::string expected_text(float value) {
    char text[32];
    // Nine significant digits always identify a Single, so precision 9 is taken without a trial
    // when 1 to 8 fail.
    int precision = 1;
    for (; precision < 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    // %g would choose the notation from the precision: 50 at one digit comes out as 5e+01. The
    // value is therefore written in E form first to learn its exponent after rounding, and the
    // limits for the default precision of 6 are applied by hand.
    std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
    const int exponent = std::atoi(std::string(text).substr(std::string(text).find('e') + 1).c_str());
    if (exponent < -4 || exponent >= 6) {
        return text;
    }
    // The number of decimals is precision - 1 - exponent: 0.159 has precision 3 and exponent -1,
    // giving 3. For 50 it is -1, which max turns into 0.
    std::snprintf(text, sizeof text, "%.*f", std::max(precision - 1 - exponent, 0), static_cast<double>(value));
    return text;
}

TEST(ShortestText, WholeNumbersAroundAMillionAsTheCLibraryWritesThem) {
    // Takes every whole number up to 10000 and then every 97th, so the run crosses 1000000, where
    // the notation changes, without trying them all.
    for (std::uint32_t whole = 1; whole < 1'100'000; whole += whole < 10'000 ? 1 : 97) {
        const auto value = static_cast<float>(whole);
        ASSERT_EQ(shortest(value), expected_text(value)) << whole;
        // Below 2^23 a Single holds halves exactly, so adding 0.5 loses nothing here.
        ASSERT_EQ(shortest(value + 0.5F), expected_text(value + 0.5F)) << whole;
    }
    for (const float value : {999999.0F, 999999.5F, 999999.94F, 1e6F, 1000001.0F, 0.5F, 1.0F}) {
        EXPECT_EQ(shortest(value), expected_text(value)) << value;
    }
}

TEST(ShortestText, ReadsBackWithTheFewestDigitsAsTheCLibraryWritesThem) {
    std::mt19937 random(22);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // The mask clears the sign bit, so no negative value is drawn; signs are covered by the
        // tables.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7FFFFFFFU);
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        const std::string text = shortest(value);
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        ASSERT_EQ(text, expected_text(value)) << value;
        ++checked;
    }
    // Keeps the test from passing when nearly every pattern was skipped.
    EXPECT_GT(checked, 100000);
}

// Digits x 10^power, written from the digits, against the shortest text
// of the Single that the number reads back as.
std::string from_digits(std::uint32_t digits, int power) {
    // The text is read only after a true return; a refused number becomes (none), which the tables
    // use as the expected text.
    numbers::NumberChars text;
    return numbers::decimal_shortest_chars(digits, power, text) ? std::string(text.view()) : std::string("(none)");
}

float single_of(std::uint32_t digits, int power) {
    const std::string text = std::to_string(digits) + "e" + std::to_string(power);
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

struct DigitsCase {
    std::uint32_t digits;
    int power;
    std::string_view text;
};

// The exponent is power plus the digit count less one: 47 at -10 gives -9, hence 4.7e-09. The
// refused rows are zero, numbers with trailing zeros, and 1E-38 and 1E38, which lie just outside
// the accepted rows from 1E-37 to 9.99999E37.
TEST(DecimalShortestText, WritesTheDigitsInBothNotations) {
    const DigitsCase cases[] = {
        {47, -10, "4.7e-09"},
        {1, 3, "1000"},
        {1, 6, "1e+06"},
        {999999, 0, "999999"},
        {999999, 1, "9.99999e+06"},
        {123456, -5, "1.23456"},
        {159, -3, "0.159"},
        {1, -4, "0.0001"},
        {15, -6, "1.5e-05"},
        {22, 0, "22"},
        {25, 2, "2500"},
        {1, -37, "1e-37"},
        {999999, 32, "9.99999e+37"},
        {3, -12, "3e-12"},
        {196599, 3, "1.96599e+08"},
        {1, -38, "(none)"},
        {1, 38, "(none)"},
        {10, 0, "(none)"},
        {1000000, 0, "(none)"},
        {0, 0, "(none)"},
    };
    for (const DigitsCase& c : cases) {
        EXPECT_EQ(from_digits(c.digits, c.power), c.text) << c.digits << "e" << c.power;
    }
}

// Written in place: the same texts, the longest of each notation among
// them, nothing stored outside their room.
TEST(ShortestText, InPlaceTextStaysInItsRoom) {
    const Case cases[] = {
        {1, "1"},
        {100000, "100000"},
        {123456.79F, "123456.79"},
        {0.00069115194F, "0.00069115194"},
        {-0.00012345679F, "-0.00012345679"},
        {-1.23456791e-30F, "-1.2345679e-30"},
        {1.00000006e+06F, "1.00000006e+06"},
        {-3.4028235e38F, "-3.4028235e+38"},
        {0, "0"},
        {-0.0F, "-0"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        // The lambda is handed the place to write to. A correct text alone would not show a stray
        // store, so stayed_in_room is checked as well.
        const testing_support::InPlaceText written =
            testing_support::in_place_text([&](char* out) { return numbers::put_shortest_chars(out, c.value); });
        EXPECT_EQ(written.text, c.text) << c.text;
        EXPECT_TRUE(written.stayed_in_room) << c.text;
    }
}

TEST(DecimalShortestText, InPlaceTextStaysInItsRoom) {
    const DigitsCase cases[] = {
        {999999, 32, "9.99999e+37"},
        {123456, -5, "1.23456"},
        {123456, -9, "0.000123456"},
        {999999, -1, "99999.9"},
        {1, 5, "100000"},
        {1, -38, "(none)"},
    };
    for (const DigitsCase& c : cases) {
        const testing_support::InPlaceText written = testing_support::in_place_text(
            [&](char* out) { return numbers::put_decimal_shortest_chars(out, c.digits, c.power); });
        EXPECT_EQ(written.text, c.text) << c.digits << "e" << c.power;
        EXPECT_TRUE(written.stayed_in_room) << c.digits << "e" << c.power;
    }
}

TEST(DecimalShortestText, SameAsTheSinglesShortestTextForRandomNumbers) {
    std::mt19937 random(21);
    std::uniform_int_distribution<std::uint32_t> digits_of(1, 999'999);
    std::uniform_int_distribution<int> power_of(-42, 37);
    int checked = 0;
    for (int i = 0; i < 300000; ++i) {
        // Every third number is cut to 1 to 1000, since a uniform draw up to 999999 seldom has
        // fewer than four digits.
        const std::uint32_t digits = i % 3 == 0 ? digits_of(random) % 1000 + 1 : digits_of(random);
        const int power = power_of(random);
        numbers::NumberChars text;
        // Numbers ending in 0 are passed over, as are those the function declines, so a refusal is
        // no failure here.
        if (digits % 10 == 0 || !numbers::decimal_shortest_chars(digits, power, text)) {
            continue;
        }
        // Two different decimals of up to six digits never share a Single in the normal range, so
        // digits without a trailing zero are already the shortest for the Single they read as.
        ASSERT_EQ(text.view(), shortest(single_of(digits, power))) << digits << "e" << power;
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

}  // namespace
