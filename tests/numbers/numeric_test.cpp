/*
 * Checks arithmetic, comparison, powers and conversions on Extended and Single values, both for
 * exact results and for the error number that a failure raises. Many tests are tables: a row holds
 * a name, the input and the wanted result, and one loop runs the rows, so a new edge case is a new
 * row. Results that must be right to the last bit are compared as bit patterns through bits_of.
 * The fixture sets the floating-point environment before each test, because the expected rounding
 * depends on it.
 */
#include "numbers/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "console/run_time_errors.h"
#include "support/error_of.h"
#include "support/single_steps.h"

namespace {

using numbers::Extended;
using numbers::Single;

using testing_support::error_of;

std::uint32_t bits_of(Single value) {
    return std::bit_cast<std::uint32_t>(value);
}

Single single_of(std::uint32_t bits) {
    return std::bit_cast<Single>(bits);
}

class NumericTest : public ::testing::Test {
protected:
    void SetUp() override { numbers::set_floating_point_environment(); }
};

TEST_F(NumericTest, EnvironmentRoundsToNearestWithSixtyFourBits) {
    // 1 + 2^-64 is a tie between 1 and 1 + 2^-63: ties to even gives 1.
    volatile Extended one = 1;
    // Volatile operands are read at run time, so the sum is done under the settings from SetUp and
    // not folded by the compiler.
    volatile Extended tiny = 0x1p-64L;
    EXPECT_EQ(numbers::add(one, tiny), 1.0L);
    // 1 + 3 * 2^-65 rounds up to 1 + 2^-63, which only a 64-bit significand holds.
    volatile Extended more = 0x3p-65L;
    // 3 x 2^-65 is three quarters of the step 2^-63 above 1, so nearest goes up. With a 53-bit
    // significand the step would be 2^-52 and the sum would fall back to 1.
    EXPECT_EQ(numbers::add(one, more), 1.0L + 0x1p-63L);
    EXPECT_EQ(numbers::divide(1, 3), 1.0L / 3.0L);
}

TEST_F(NumericTest, ProductOfTwoSinglesIsExact) {
    const Single a = 16777215.0F;  // 2^24 - 1
    const Single b = 16777213.0F;
    const Extended product = numbers::multiply(a, b);
    // Two 24-bit significands give at most 48 bits, which an Extended holds unrounded: 2^48 - 4 x
    // 2^24 + 3.
    EXPECT_EQ(product, 281474909601795.0L);
}

struct ErrorCase {
    const char* name;
    std::function<void()> operation;
    int error;
};

// Zero by zero is 6, as are an overflow and an infinite or NaN operand, while a nonzero number by
// zero is 11, whatever the signs. 2^-16445 is the smallest Extended above zero: its row fails if
// tiny operands are taken for zero.
TEST_F(NumericTest, ArithmeticRaisesTheTableErrors) {
    const Extended largest = std::numeric_limits<Extended>::max();
    const std::vector<ErrorCase> cases = {
        {"zero by zero", [] { numbers::divide(0, 0); }, 6},
        {"negative zero by zero", [] { numbers::divide(-0.0L, 0); }, 6},
        {"one by zero", [] { numbers::divide(1, 0); }, 11},
        {"minus one by negative zero", [] { numbers::divide(-1, -0.0L); }, 11},
        {"tiny by zero", [] { numbers::divide(0x1p-16445L, 0); }, 11},
        {"sum overflow", [=] { numbers::add(largest, largest); }, 6},
        {"negative sum overflow", [=] { numbers::add(-largest, -largest); }, 6},
        {"product overflow", [=] { numbers::multiply(largest, 2); }, 6},
        {"quotient overflow", [=] { numbers::divide(largest, 0.5L); }, 6},
        {"infinite operand", [] { numbers::add(INFINITY, 1); }, 6},
        {"NaN operand", [] { numbers::multiply(NAN, 1); }, 6},
        {"NaN comparison", [] { numbers::compare(NAN, 1); }, 6},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of(c.operation), c.error) << c.name;
    }
}

// The error report's code location tells an infinite or undefined value
// (from wherever it came) from a finite one too large for a Single.
TEST_F(NumericTest, StoringAnInfiniteValueReportsItAsSuchNotAsTooLarge) {
    // Packs segment and offset into one int, so that two locations compare as one number; 0 means
    // that nothing was raised.
    auto location_of = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const console::RunTimeError& error) {
            return (error.location.segment << 16) | error.location.offset;
        }
        return 0;
    };
    auto location = [](numbers::ErrorSite site) {
        const numbers::RunTimeError error = numbers::site_error(site);
        return (error.location.segment << 16) | error.location.offset;
    };
    const int extended = location(numbers::ErrorSite::extended_out_of_range);
    const int single = location(numbers::ErrorSite::single_out_of_range);
    // If both sites had one location, the checks below could not tell the two errors apart.
    ASSERT_NE(extended, single);
    EXPECT_EQ(location_of([] { numbers::to_single(INFINITY); }), extended);
    EXPECT_EQ(location_of([] { numbers::to_single(-INFINITY); }), extended);
    EXPECT_EQ(location_of([] { numbers::to_single(NAN); }), extended);
    EXPECT_EQ(location_of([] { numbers::multiply(INFINITY, 0); }), extended);
    EXPECT_EQ(location_of([] { numbers::to_single(4e38L); }), single);
}

TEST_F(NumericTest, UnderflowIsGradualAndSilent) {
    const Extended smallest = std::numeric_limits<Extended>::denorm_min();
    // Half of 2^-16445 is a tie between 0 and 2^-16445, and the even one is 0; no error is raised.
    EXPECT_EQ(numbers::divide(smallest, 2), 0.0L);
    EXPECT_EQ(numbers::multiply(0x1p-16000L, 0x1p-440L), 0x1p-16440L);
    // 1 - 1.5 is -0.5, so the difference is half the smallest normal number; flushing subnormals
    // would give 0 here.
    EXPECT_EQ(numbers::add(0x1p-16382L, -0x1.8p-16382L), -0x1p-16383L);
}

TEST_F(NumericTest, ResultsAtTheEdgeOfTheRangeStayFinite) {
    const Extended largest = std::numeric_limits<Extended>::max();
    // Neighbours at the top of the range are 2^16320 apart, so adding 1 rounds back to the largest
    // value and must not count as overflow.
    EXPECT_EQ(numbers::add(largest, 1), largest);
    EXPECT_EQ(numbers::multiply(largest, 1), largest);
    EXPECT_EQ(numbers::divide(largest, 1), largest);
}

TEST_F(NumericTest, SinglesCompareAsTheirExtendedValues) {
    // The Extended comparison is the reference. 2^-149 against 0 would come out equal if
    // subnormals were flushed, and 999 and 999.00006 are neighbouring Singles.
    const std::vector<std::pair<Single, Single>> pairs = {
        {1.0F, 2.0F}, {2.0F, 1.0F}, {-0.0F, 0.0F}, {0x1p-149F, 0.0F}, {-1.0F, -1.0F}, {999.0F, 999.00006F},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(numbers::compare_singles(a, b), numbers::compare(a, b)) << a << " " << b;
    }
    EXPECT_EQ(error_of([] { numbers::compare_singles(NAN, 1.0F); }), 6);
    EXPECT_EQ(error_of([] { numbers::compare_singles(1.0F, NAN); }), 6);
}

// The Single 0.1 is about 0.1000000015, which makes it the greater one; rounding the Double to a
// Single first would make them equal. The last pair differs only in the lowest of 64 significand
// bits.
TEST_F(NumericTest, ComparisonIsExactAndZerosAreEqual) {
    EXPECT_EQ(numbers::compare(-0.0L, 0.0L), std::partial_ordering::equivalent);
    EXPECT_EQ(numbers::compare(0.0F, -0.0), std::partial_ordering::equivalent);
    EXPECT_EQ(numbers::compare(1, 2), std::partial_ordering::less);
    EXPECT_EQ(numbers::compare(2, 1), std::partial_ordering::greater);
    // The Single 0.1 is not the Double 0.1: nothing is rounded before comparing.
    EXPECT_EQ(numbers::compare(0.1F, 0.1), std::partial_ordering::greater);
    EXPECT_EQ(numbers::compare(1.0L, 1.0L + 0x1p-63L), std::partial_ordering::less);
}

struct ToSingleCase {
    const char* name;
    Extended value;
    std::uint32_t bits;
};

// The overflow bound 2^128 - 2^103 is half way between the largest Single, 2^128 - 2^104, and
// 2^128, so a value just below it still rounds down to 0x7F7FFFFF. Under 2^-126 the step stays at
// 2^-149: 3 x 2^-150 is 1.5 steps and goes to 2, and 5 x 2^-150 is 2.5 steps and also goes to 2,
// the even count.
TEST_F(NumericTest, ToSingleRoundsTiesToEvenAndUnderflowsGradually) {
    const std::vector<ToSingleCase> cases = {
        {"largest Single", 0x1.fffffep127L, 0x7F7FFFFF},
        {"just below the overflow bound", 0x1p128L - 0x1p103L - 0x1p70L, 0x7F7FFFFF},
        {"just below the bound, negative", -(0x1p128L - 0x1p103L - 0x1p70L), 0xFF7FFFFF},
        {"one Extended ulp below the bound", std::nextafter(0x1p128L - 0x1p103L, 0.0L), 0x7F7FFFFF},
        {"smallest normal", 0x1p-126L, 0x00800000},
        {"tie below smallest normal goes up to even", 0x1p-126L - 0x1p-150L, 0x00800000},
        {"just below that tie", 0x1p-126L - 0x1p-150L - 0x1p-170L, 0x007FFFFF},
        {"largest subnormal", 0x1p-126L - 0x1p-149L, 0x007FFFFF},
        {"smallest subnormal", 0x1p-149L, 0x00000001},
        {"half the smallest ties to zero", 0x1p-150L, 0x00000000},
        {"just above half the smallest", 0x1p-150L + 0x1p-180L, 0x00000001},
        {"one and a half smallest ties to two", 0x3p-150L, 0x00000002},
        {"two and a half smallest ties to two", 0x5p-150L, 0x00000002},
        {"negative subnormal", -0x1p-149L, 0x80000001},
        {"far below the range", 0x1p-200L, 0x00000000},
        {"1E-50 from text", 1e-50, 0x00000000},
        {"3.4E38 from text", 3.4e38, 0x7F7FC99E},
        {"tie in the middle goes to even", 1.0L + 0x1p-24L, 0x3F800000},
        {"tie in the middle goes up to even", 1.0L + 0x3p-24L, 0x3F800002},
        {"0.159", 0.159L, 0x3E22D0E5},
        {"6.2832", 6.2832L, 0x40C90FF9},
    };
    for (const ToSingleCase& c : cases) {
        EXPECT_EQ(bits_of(numbers::to_single(c.value)), c.bits) << c.name;
        // From a Double the same, wherever the value is one.
        const auto as_double = static_cast<double>(c.value);
        // Only a value that a Double holds exactly can be expected to give the same bits. 2^128 -
        // 2^103 - 2^70 spans 58 bits, more than the 53 of a Double, so that row is tried as an
        // Extended only.
        if (as_double == c.value) {
            EXPECT_EQ(bits_of(numbers::to_single(as_double)), c.bits) << c.name << " as a Double";
        }
    }
}

TEST_F(NumericTest, ToSingleOverflowsFromTheBoundOn) {
    // The first value is the exact tie at the bound. Its even neighbour is 2^128, which no Single
    // holds, so the tie overflows and does not settle on the largest Single.
    const std::vector<Extended> failing = {
        0x1p128L - 0x1p103L,
        -(0x1p128L - 0x1p103L),
        0x1p128L,
        3.5e38L,
        4e38,
        -1e39,
        1.59e59L,
        std::numeric_limits<Extended>::max(),
        static_cast<Extended>(std::numeric_limits<double>::max()),
        INFINITY,
        NAN,
    };
    for (const Extended value : failing) {
        EXPECT_EQ(error_of([=] { numbers::to_single(value); }), 6) << static_cast<double>(value);
    }
}

TEST_F(NumericTest, ToSingleFromADoubleRaisesAsFromAnExtended) {
    using testing_support::outcome_of;
    // The last value is the tie at the overflow bound; it needs only 25 bits, so a Double holds it
    // exactly.
    const std::vector<double> values = {INFINITY, -INFINITY, NAN, 0x1p128, -4e38, 1e300, 0x1p128 - 0x1p103};
    for (const double value : values) {
        EXPECT_EQ(outcome_of([=] { return numbers::to_single(value); }),
                  outcome_of([=] { return numbers::to_single(static_cast<Extended>(value)); }))
            << value;
    }
}

TEST_F(NumericTest, ToSingleFromDoubleAtTheBound) {
    const double bound = 0x1p128 - 0x1p103;
    EXPECT_EQ(error_of([=] { numbers::to_single(bound); }), 6);
    EXPECT_EQ(bits_of(numbers::to_single(std::nextafter(bound, 0.0))), 0x7F7FFFFFu);
}

TEST_F(NumericTest, PowersOfTenForTheUnitPrefixes) {
    EXPECT_EQ(bits_of(numbers::to_single(numbers::multiply(1.0, numbers::power(10, -12)))), 0x2B8CBCCCu);
    EXPECT_EQ(bits_of(numbers::to_single(numbers::multiply(1.0, numbers::power(10, -6)))), 0x358637BDu);
}

// Every bit of the Extended, in the table's range and beyond it.
TEST_F(NumericTest, PowerOfTenIsThePowerWorkedOut) {
    for (int n = -30; n <= 30; ++n) {
        const Extended expected = numbers::power(10, n);
        const Extended table = numbers::power_of_ten(n);
        // An x87 Extended fills 10 bytes, 8 of significand and 2 of sign and exponent. The rest of
        // its storage is padding with no set content, so comparing sizeof bytes could fail on
        // equal values.
        EXPECT_EQ(std::memcmp(&expected, &table, 10), 0) << n;
    }
}

struct PowerCase {
    const char* name;
    Extended base;
    Extended exponent;
    Extended result;
};

// The t of the row names is exponent x log2(base), so the result is 2^t; with base 2 it is the
// exponent itself. Results reach zero before the Extended range ends: 2^-16383 comes back as a
// subnormal, but t of -16384 gives 0. A negative base takes its sign from the parity of the
// exponent: -2 to the -1 is -0.5.
TEST_F(NumericTest, PowerCases) {
    const std::vector<PowerCase> cases = {
        {"two cubed", 2, 3, 8},
        {"two to minus one", 2, -1, 0.5L},
        {"any to zero", 7, 0, 1},
        {"any to negative zero", 7, -0.0L, 1},
        {"one to anything", 1, 12345, 1},
        {"exponent too small to matter", 2, 0x1p-16400L, 1},
        {"zero to zero", 0, 0, 1},
        {"zero to a positive", 0, 2.5L, 0},
        {"negative to zero", -3, 0, 1},
        {"negative to negative zero", -3, -0.0L, 1},
        {"negative to an even integer", -2, 2, 4},
        {"negative to an odd integer", -2, 3, -8},
        {"negative to a negative odd integer", -2, -1, -0.5L},
        {"t of minus 16384 gives zero", 2, -16384, 0},
        {"far below gives zero", 10, -1e6L, 0},
        {"huge negative t gives zero", 10, -std::numeric_limits<Extended>::max(), 0},
        {"subnormal result", 2, -16383, 0x1p-16383L},
        {"t of minus 16400 gives zero", 2, -16400, 0},
        {"largest power of two", 2, 16383, 0x1p16383L},
        {"square root", 4, 0.5L, 2},
    };
    for (const PowerCase& c : cases) {
        EXPECT_EQ(numbers::power(c.base, c.exponent), c.result) << c.name;
    }
    // log2(10) has no exact binary value, so the last bits may be off and a tolerance is needed,
    // while powers of two are compared exactly.
    EXPECT_NEAR(static_cast<double>(numbers::power(10, 2)), 100.0, 1e-12);
    // t just below 16384 still has a finite power.
    EXPECT_EQ(numbers::power(2, 16383.5L), std::exp2(16383.5L));
    EXPECT_NEAR(static_cast<double>(numbers::power(-10, 3)), -1000.0, 1e-12);
}

// Error 5 is for a power without a value, 6 for one too large and for NaN. With base zero the sign
// of a zero exponent decides: 0 to 0 is 1 in PowerCases, but 0 to -0 is an error. A negative base
// is refused at exponent 2^64, although that is a whole number. -10 to 100001 has a usable odd
// exponent, so it fails by overflow instead, with t near 332196.
TEST_F(NumericTest, PowerErrors) {
    const std::vector<ErrorCase> cases = {
        {"zero to a negative", [] { numbers::power(0, -1); }, 5},
        {"zero to negative zero", [] { numbers::power(0, -0.0L); }, 5},
        {"negative zero to negative zero", [] { numbers::power(-0.0L, -0.0L); }, 5},
        {"negative to a fraction", [] { numbers::power(-2, 0.5L); }, 5},
        {"negative to an integer beyond 2^64", [] { numbers::power(-2, 0x1p64L); }, 5},
        {"t of 16384 overflows", [] { numbers::power(2, 16384); }, 6},
        {"huge t overflows", [] { numbers::power(10, 1e10L); }, 6},
        {"huge exponent overflows", [] { numbers::power(10, std::numeric_limits<Extended>::max()); }, 6},
        {"negative base overflow", [] { numbers::power(-10, 100001); }, 6},
        {"NaN exponent", [] { numbers::power(2, NAN); }, 6},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of(c.operation), c.error) << c.name;
    }
}

struct RoundCase {
    Extended value;
    int result;
};

// The range of -32768 to 32767 applies after rounding: -32768.5 is a tie whose even side is
// -32768, so it is allowed.
TEST_F(NumericTest, RoundToIntegerTiesToEven) {
    const std::vector<RoundCase> cases = {
        {6.5L, 6},       {7.5L, 8},      {-2.5L, -2},     {-3.5L, -4},   {0.5L, 0},
        {-0.5L, 0},      {1.5L, 2},      {2.4999L, 2},    {2.5001L, 3},  {-32768.4L, -32768},
        {32767.4L, 32767}, {-32768.5L, -32768}, {32766.5L, 32766}, {0, 0}, {12.0F, 12},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(numbers::round_to_integer(c.value), c.result) << static_cast<double>(c.value);
    }
}

TEST_F(NumericTest, RoundToIntegerOverflows) {
    // 32767.5 ties to 32768 and so overflows. INFINITY and NAN are floats and need the casts,
    // since the braced list must have one element type.
    for (const Extended value : {32767.5L, 32768.0L, -32768.6L, -32769.0L, 1e30L, -1e30L,
                                 static_cast<Extended>(INFINITY), static_cast<Extended>(NAN)}) {
        EXPECT_EQ(error_of([=] { numbers::round_to_integer(value); }), 6) << static_cast<double>(value);
    }
}

TEST_F(NumericTest, ConstantsAreTheNearestSingles) {
    EXPECT_EQ(bits_of(0.159F), 0x3E22D0E5u);
    EXPECT_EQ(bits_of(6.2832F), 0x40C90FF9u);
    EXPECT_EQ(single_of(0x3E22D0E5u), 0.159F);
}

TEST_F(NumericTest, CapacitanceExampleFromTheMainRoad) {
    // 0.159 / (159 * 1000) stored as a Single.
    const Extended product = numbers::multiply(159.0F, 1000.0F);
    const Single capacitance = numbers::to_single(numbers::divide(0.159F, product));
    // The wanted value starts from the Single 0.159, not 0.159L, because the constant is already
    // rounded when the division sees it. 159 x 1000 is exact, so only the quotient is rounded,
    // once as an Extended and once as a Single.
    EXPECT_EQ(capacitance, static_cast<Single>(static_cast<Extended>(0.159F) / 159000.0L));
    EXPECT_NEAR(capacitance, 1e-6F, 1e-12F);
}

TEST_F(NumericTest, TinyInputsCanOverflowTheResult) {
    // A capacitance from 1E-30 ohms at 1E-30 hertz is about 1.59E+59 farads.
    const Single reactance = numbers::to_single(1e-30);
    const Single frequency = numbers::to_single(1e-30);
    // About 6.28E-60 would be 0 as a Single, whose smallest value is about 1.4E-45. In Extended
    // the product and its reciprocal both stay finite, and the error comes only when the result is
    // stored.
    const Extended product = numbers::multiply(numbers::multiply(6.2832F, frequency), reactance);
    const Extended capacitance = numbers::divide(1, product);
    EXPECT_EQ(error_of([=] { numbers::to_single(capacitance); }), 6);
}

struct ClearCase {
    const char* name;
    double near;
    std::optional<std::uint32_t> bits;  // none: left to the Extended steps
};

// A Single is given only where a Double a few units off could not change the rounding. The refused
// band reaches four units to each side of half way: five above gives 0x3F800001, five below
// 0x3F800000. Zeros, sizes under 2^-126 and sizes from 2^127 up are left open too.
TEST_F(NumericTest, SingleIfClearOnlyAwayFromTheRoundingBoundaries) {
    constexpr double unit = 0x1p-52;  // of a Double from 1 to 2
    constexpr double half_way = 1 + 0x1p-24;  // between 1 and the next Single
    const std::vector<ClearCase> cases = {
        {"one", 1.0, 0x3F800000},
        {"a Single", 1.5, 0x3FC00000},
        {"negative", -1.5, 0xBFC00000},
        {"half way", half_way, std::nullopt},
        {"half way, negative", -half_way, std::nullopt},
        {"four units above half way", half_way + 4 * unit, std::nullopt},
        {"four units below half way", half_way - 4 * unit, std::nullopt},
        {"five units above half way", half_way + 5 * unit, 0x3F800001},
        {"five units below half way", half_way - 5 * unit, 0x3F800000},
        {"just below two", 2 - unit, 0x40000000},
        {"smallest normal Single", 0x1p-126, 0x00800000},
        {"just below it", 0x1p-126 - 0x1p-178, std::nullopt},
        {"subnormal", 0x1p-140, std::nullopt},
        {"largest below 2^127", 0x1.fffffep126, 0x7EFFFFFF},
        {"2^127, where rounding may overflow", 0x1p127, std::nullopt},
        {"far beyond", 0x1p200, std::nullopt},
        {"zero", 0.0, std::nullopt},
        {"negative zero", -0.0, std::nullopt},
        {"infinite", INFINITY, std::nullopt},
        {"undefined", NAN, std::nullopt},
    };
    for (const ClearCase& c : cases) {
        const std::optional<Single> single = numbers::single_if_clear(c.near);
        // ASSERT ends the test at a mismatch, so c.bits is dereferenced below only when both sides
        // hold a value.
        ASSERT_EQ(single.has_value(), c.bits.has_value()) << c.name;
        if (single) {
            EXPECT_EQ(bits_of(*single), *c.bits) << c.name;
        }
    }
}

// Operands and results across the range and at its edges: zeros,
// infinities, undefined values, subnormals, and ties of the exact product
// (97 x 172961 is 2^24 + 1, half way between two Singles).
TEST_F(NumericTest, QuotientAndProductOfSinglesAsInExtended) {
    using testing_support::outcome_of;
    const std::vector<Single> edges = {0.0F, -0.0F, INFINITY, NAN, 0x1p-149F, 0x1p-126F,
                                       std::numeric_limits<Single>::max(), 97.0F, 172961.0F, 1.0F, 0.5F,
                                       0x1.000002p0F, 0.159F, 6.2832F, -3.0F, 1e-20F, 1e20F};
    // A failing ASSERT returns from this lambda only, so the loops below carry on with the next
    // operands.
    const auto check = [](Single a, Single b, Single c) {
        ASSERT_EQ(outcome_of([=] { return numbers::single_quotient(a, b, c); }),
                  outcome_of([=] { return testing_support::quotient_in_extended(a, b, c); }))
            << a << " / (" << b << " x " << c << ")";
        ASSERT_EQ(outcome_of([=] { return numbers::single_product(a, b, c); }),
                  outcome_of([=] { return testing_support::product_in_extended(a, b, c); }))
            << a << " x " << b << " x " << c;
    };
    // A quotient whose Double is half way between two Singles, and whose
    // Extended value is not: the Double alone would round it to even.
    check(0x1.94ab6p+0F, 0x1.c009f4p+0F, 0x1.cbc332p+0F);
    // The answer is written out, so this case does not rest on quotient_in_extended alone.
    EXPECT_EQ(numbers::single_quotient(0x1.94ab6p+0F, 0x1.c009f4p+0F, 0x1.cbc332p+0F), 0x1.017d8ep-1F);
    for (const Single a : edges) {
        for (const Single b : edges) {
            for (const Single c : edges) {
                check(a, b, c);
            }
        }
    }
    std::mt19937 random(2027);
    // Exponents within +-80 of 1, so that most results are normal Singles.
    std::uniform_int_distribution<std::uint32_t> significand(0, 0x7FFFFF);
    // Fields of 47 to 207 around the bias of 127 leave out zeros, subnormals, infinities and NaN
    // as operands. Results can still leave the range: 2^80 x 2^80 is 2^160.
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 80, 127 + 80);
    std::uniform_int_distribution<std::uint32_t> sign(0, 1);
    // The sign goes to bit 31, the exponent field to bits 23 to 30 and the significand below: 0,
    // 127 and 0 give 0x3F800000, which is 1.
    const auto any_single = [&] { return single_of(sign(random) << 31 | exponent(random) << 23 | significand(random)); };
    for (int i = 0; i < 300'000; ++i) {
        check(any_single(), any_single(), any_single());
    }
}

}  // namespace
