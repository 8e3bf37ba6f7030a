// Engineering notation for --si: the mantissa from 1 to below 1000 after
// rounding, the prefix of its power of a thousand, %g's dropped zeros, the
// exponent written out beyond the prefixes, and the ASCII spellings.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "app/form/si_text.h"
#include "app/quantity.h"

namespace {

using app::Quantity;

struct Case {
    double value;
    Quantity quantity;
    int digits;
    std::string_view utf8;
    std::string_view ascii;
};

TEST(SiText, EachValueInEngineeringNotation) {
    const Case cases[] = {
        // The screens' 1589.9999 and 1E-6 as Singles.
        {1589.9999f, Quantity::reactance, 6, "1.59 k\xCE\xA9", "1.59 kohm"},
        {1e-6f, Quantity::capacitance, 6, "1 \xC2\xB5" "F", "1 uF"},
        {1591.5494309189535, Quantity::reactance, 6, "1.59155 k\xCE\xA9", "1.59155 kohm"},
        {1, Quantity::frequency, 6, "1 Hz", "1 Hz"},
        {5e-4, Quantity::capacitance, 6, "500 \xC2\xB5" "F", "500 uF"},
        {0.0628318, Quantity::inductance, 6, "62.8318 mH", "62.8318 mH"},
        {12345678, Quantity::frequency, 9, "12.345678 MHz", "12.345678 MHz"},
        {12345678, Quantity::frequency, 3, "12.3 MHz", "12.3 MHz"},
        // Rounding that reaches the next thousand takes its prefix.
        {999.99951, Quantity::frequency, 6, "1 kHz", "1 kHz"},
        {999.99949, Quantity::frequency, 6, "999.999 Hz", "999.999 Hz"},
        {0.99999999, Quantity::reactance, 6, "1 \xCE\xA9", "1 ohm"},
        // Fewer digits than the whole part holds: zeros stand in for them.
        {149, Quantity::reactance, 1, "100 \xCE\xA9", "100 ohm"},
        {151000, Quantity::reactance, 2, "150 k\xCE\xA9", "150 kohm"},
        // A Double's seventeen digits.
        {0.1, Quantity::inductance, 17, "100.00000000000001 mH", "100.00000000000001 mH"},
        // The ends of the prefixes, and beyond them.
        {1e-15, Quantity::capacitance, 6, "1 fF", "1 fF"},
        {9.99e-16, Quantity::capacitance, 6, "9.99e-16 F", "9.99e-16 F"},
        {999.5e9, Quantity::frequency, 6, "999.5 GHz", "999.5 GHz"},
        {999.9999996e9, Quantity::frequency, 6, "1e+12 Hz", "1e+12 Hz"},
        {std::numeric_limits<float>::denorm_min(), Quantity::capacitance, 6, "1.4013e-45 F", "1.4013e-45 F"},
        {std::numeric_limits<float>::max(), Quantity::reactance, 6, "3.40282e+38 \xCE\xA9", "3.40282e+38 ohm"},
        {2.5e100, Quantity::frequency, 6, "2.5e+100 Hz", "2.5e+100 Hz"},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.ascii);
        std::string utf8 = "kept ";
        app::append_si_text(utf8, test_case.value, test_case.quantity, test_case.digits, true);
        EXPECT_EQ(utf8, "kept " + std::string(test_case.utf8));
        std::string ascii;
        app::append_si_text(ascii, test_case.value, test_case.quantity, test_case.digits, false);
        EXPECT_EQ(ascii, test_case.ascii);
    }
}

// Every power of ten a Single holds, at each digit count: one to 999 before
// the prefix, never a zero last after the point.
TEST(SiText, TheMantissaIsFromOneToBelowAThousandWithoutTrailingZeros) {
    for (int digits = 1; digits <= 17; ++digits) {
        for (double value = 1e-15; value < 1e12; value *= 7.3) {
            std::string text;
            app::append_si_text(text, value, Quantity::frequency, digits, false);
            SCOPED_TRACE(text);
            const std::string mantissa = text.substr(0, text.find(' '));
            const double number = std::stod(mantissa);
            EXPECT_GE(number, 1);
            EXPECT_LT(number, 1000);
            if (mantissa.find('.') != std::string::npos) {
                EXPECT_NE(mantissa.back(), '0');
            }
        }
    }
}

}  // namespace
