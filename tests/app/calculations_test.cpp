// The table of calculations: every row found by its names, and each
// formula checked against the same formula worked in 512-bit arithmetic
// (GMP), with the bound its roundings allow:
// - --exact: two Singles in, 2 pi as the Double nearest it, at most four
//   roundings to a Double on the way (the square root halves the error
//   before it): within 5 units of 2^-53 of the exact formula with 2 pi.
// - The screens' arithmetic (the factors 0.159 and 6.2832 as Singles):
//   a few roundings in Extended (2^-64 each), then one to a Single: within
//   2^-24 + 2^-60 of the exact formula with those factors.
// - --exact from decimal texts, through the form: each value read as the
//   Double nearest its decimal (within 2^-53 of it), then the formula's
//   five units of 2^-53, so within 7 units of 2^-53 of the exact formula of
//   the decimals themselves (the square root halves the inputs' part).
// - Each frequency inverts its screen's calculation: the frequency of a
//   screen's result gives back the screen's frequency within two roundings
//   to a Single, 2^-23 (and the resonance, where both reactances are
//   equal, within four, 2^-22).

#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "app/calculations.h"
#include "app/form/engineering_value.h"
#include "support/form_run.h"

namespace {

using app::Quantity;

const app::Calculation& calculation(std::string_view name) {
    const app::Calculation* found = app::find_calculation(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

TEST(Calculations, EachRowIsFoundByItsNameAndItsShortNameAlone) {
    std::set<std::string_view> names;
    for (const app::Calculation& row : app::calculations) {
        EXPECT_EQ(app::find_calculation(row.name), &row);
        EXPECT_EQ(app::find_calculation(row.short_name), &row);
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(names.insert(row.short_name).second) << row.short_name;
    }
    for (const std::string_view other : {"", "XC", "x", "frequency", "capacitive", "fc "}) {
        EXPECT_EQ(app::find_calculation(other), nullptr) << other;
    }
}

TEST(Calculations, TheScreensAreTheFirstFourAndTheFrequenciesHaveNone) {
    const std::string_view expected[] = {"xc", "c", "xl", "l", "fc", "fl", "fr"};
    ASSERT_EQ(app::calculations.size(), std::size(expected));
    for (std::size_t i = 0; i < app::calculations.size(); ++i) {
        const app::Calculation& row = app::calculations[i];
        EXPECT_EQ(row.short_name, expected[i]);
        EXPECT_EQ(row.menu_code, i < 4 ? static_cast<double>(i + 1) : 0.0) << row.name;
        EXPECT_EQ(row.result_rows.empty(), i >= 4) << row.name;
        EXPECT_EQ(row.result_quantity == Quantity::frequency, i >= 4) << row.name;
    }
}

// ---- Against 512-bit arithmetic ---------------------------------------------

constexpr mp_bitcnt_t precision = 512;

class Big {
public:
    Big() { mpf_init2(value_, precision); }
    explicit Big(double value) : Big() { mpf_set_d(value_, value); }
    explicit Big(const char* text) : Big() { mpf_set_str(value_, text, 10); }
    Big(const Big& other) : Big() { mpf_set(value_, other.value_); }
    Big& operator=(const Big& other) {
        mpf_set(value_, other.value_);
        return *this;
    }
    ~Big() { mpf_clear(value_); }

    friend Big operator*(const Big& a, const Big& b) {
        Big result;
        mpf_mul(result.value_, a.value_, b.value_);
        return result;
    }
    friend Big operator/(const Big& a, const Big& b) {
        Big result;
        mpf_div(result.value_, a.value_, b.value_);
        return result;
    }
    friend Big square_root(const Big& a) {
        Big result;
        mpf_sqrt(result.value_, a.value_);
        return result;
    }
    // |value / this - 1|
    double relative_error_of(double value) const {
        Big difference(value);
        mpf_sub(difference.value_, difference.value_, value_);
        mpf_div(difference.value_, difference.value_, value_);
        mpf_abs(difference.value_, difference.value_);
        return mpf_get_d(difference.value_);
    }

private:
    mpf_t value_;
};

const Big& exact_two_pi() {
    static const Big two_pi = Big("2") *
        Big("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798");
    return two_pi;
}

// The formula of each row, with a factor for 2 pi and one for 1/(2 pi).
enum class Shape { reciprocal_of_product, product, first_over_second, second_over_first, resonance };

struct Reference {
    std::string_view name;
    Shape shape;
    Quantity first;
    Quantity second;
};

constexpr Reference references[] = {
    {"xc", Shape::reciprocal_of_product, Quantity::capacitance, Quantity::frequency},
    {"c", Shape::reciprocal_of_product, Quantity::reactance, Quantity::frequency},
    {"xl", Shape::product, Quantity::inductance, Quantity::frequency},
    {"l", Shape::first_over_second, Quantity::reactance, Quantity::frequency},
    {"fc", Shape::reciprocal_of_product, Quantity::capacitance, Quantity::reactance},
    {"fl", Shape::second_over_first, Quantity::inductance, Quantity::reactance},
    {"fr", Shape::resonance, Quantity::inductance, Quantity::capacitance},
};

// With 2 pi itself, the resonance is 1/(2 pi sqrt(L C)); with the screens'
// factors it is where their two reactances are equal.
Big reference_result(Shape shape, const Big& a, const Big& b, const Big& two_pi, const Big& one_over_two_pi,
                     bool screens) {
    switch (shape) {
        case Shape::reciprocal_of_product:
            return one_over_two_pi / (a * b);
        case Shape::product:
            return two_pi * a * b;
        case Shape::first_over_second:
            return a / (two_pi * b);
        case Shape::second_over_first:
            return b / (two_pi * a);
        case Shape::resonance:
            return screens ? square_root(one_over_two_pi / (two_pi * a * b))
                           : one_over_two_pi / square_root(a * b);
    }
    return Big();
}

// Log-uniform over a range typical of each quantity, as a Single.
float random_value(Quantity quantity, std::mt19937& random) {
    struct Range {
        double low;
        double high;
    };
    constexpr Range ranges[] = {{-15, -1}, {-9, 3}, {-2, 10}, {-3, 9}};
    const Range range = ranges[static_cast<std::size_t>(quantity)];
    return static_cast<float>(std::pow(10.0, std::uniform_real_distribution<double>(range.low, range.high)(random)));
}

constexpr int pairs_per_row = 20000;

TEST(Calculations, WithExactTwoPiEachIsWithinFiveUnitsOfTheLastPlace) {
    const double bound = 5 * std::ldexp(1.0, -53);
    const Big one_over_two_pi = Big(1.0) / exact_two_pi();
    for (const Reference& reference : references) {
        const app::Calculation& row = calculation(reference.name);
        std::mt19937 random(7);
        double worst = 0;
        for (int i = 0; i < pairs_per_row; ++i) {
            const float a = random_value(reference.first, random);
            const float b = random_value(reference.second, random);
            const double result = row.exact_formula(a, b);
            const Big exact = reference_result(reference.shape, Big(a), Big(b), exact_two_pi(), one_over_two_pi, false);
            const double error = exact.relative_error_of(result);
            worst = std::max(worst, error);
            ASSERT_LE(error, bound) << reference.name << " " << a << " " << b;
        }
        EXPECT_GT(worst, 0) << reference.name << ": never rounded, so never tested";
    }
}

TEST(Calculations, WithTheScreensFactorsEachIsWithinOneRoundingToASingle) {
    const double bound = std::ldexp(1.0, -24) + std::ldexp(1.0, -60);
    const Big two_pi(static_cast<double>(app::two_pi));
    const Big one_over_two_pi(static_cast<double>(app::one_over_two_pi));
    for (const Reference& reference : references) {
        const app::Calculation& row = calculation(reference.name);
        std::mt19937 random(11);
        for (int i = 0; i < pairs_per_row; ++i) {
            const float a = random_value(reference.first, random);
            const float b = random_value(reference.second, random);
            const Big exact = reference_result(reference.shape, Big(a), Big(b), two_pi, one_over_two_pi, true);
            const float result = numbers::to_single(row.formula(a, b));
            ASSERT_LE(exact.relative_error_of(result), bound) << reference.name << " " << a << " " << b;
        }
    }
}

// ---- --exact from the decimals typed ----------------------------------------

// A decimal text as a user types it, and the same number as digits and a
// power of ten, for the references.
struct DecimalText {
    std::string typed;
    std::string plain;
};

// Up to 24 digits, more than the screens' reader keeps, with a point among
// them or none, and a prefix that brings the value into the quantity's
// typical range; for a capacitance often p or u, which the screens scale
// themselves and --exact must not.
DecimalText random_decimal(Quantity quantity, std::mt19937& random) {
    struct Prefix {
        const char* symbol;
        int power;
    };
    constexpr Prefix prefixes[] = {{"f", -15}, {"p", -12}, {"n", -9}, {"u", -6}, {"m", -3},
                                   {"", 0},    {"k", 3},    {"M", 6},  {"G", 9}};
    constexpr int lowest_prefix[] = {0, 2, 4, 4};  // of the prefixes, by quantity
    constexpr int highest_prefix[] = {4, 6, 8, 8};
    const auto q = static_cast<std::size_t>(quantity);
    const int digit_count = std::uniform_int_distribution<int>(1, 24)(random);
    std::string digits(1, static_cast<char>('1' + std::uniform_int_distribution<int>(0, 8)(random)));
    for (int i = 1; i < digit_count; ++i) {
        digits += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    }
    const int whole = std::uniform_int_distribution<int>(1, std::min(digit_count, 3))(random);
    const Prefix& prefix = prefixes[std::uniform_int_distribution<int>(lowest_prefix[q], highest_prefix[q])(random)];
    std::string typed = digits.substr(0, static_cast<std::size_t>(whole));
    if (whole < digit_count) {
        typed += '.';
        typed.append(digits, static_cast<std::size_t>(whole));
    }
    typed += prefix.symbol;
    return {typed, digits + "e" + std::to_string(prefix.power - (digit_count - whole))};
}

TEST(Calculations, WithExactFromDecimalsEachIsWithinSevenUnitsOfTheLastPlace) {
    const double bound = 7 * std::ldexp(1.0, -53) * (1 + std::ldexp(1.0, -20));
    const Big one_over_two_pi = Big(1.0) / exact_two_pi();
    for (const Reference& reference : references) {
        const app::Calculation& row = calculation(reference.name);
        std::mt19937 random(13);
        double worst = 0;
        for (int i = 0; i < pairs_per_row / 4; ++i) {
            const DecimalText a = random_decimal(reference.first, random);
            const DecimalText b = random_decimal(reference.second, random);
            // Each read as the Double strtod rounds the decimal to.
            EXPECT_EQ(app::read_value(a.typed, reference.first, row.value_scaling).decimal,
                      std::strtod(a.plain.c_str(), nullptr))
                << a.typed;
            const std::vector<std::string_view> arguments{"--value", "--exact", reference.name, a.typed, b.typed};
            const testing_support::FormOutcome outcome = testing_support::run_form_with(arguments);
            ASSERT_EQ(outcome.status, 0) << a.typed << " " << b.typed << ": " << outcome.errors;
            const double result = std::strtod(outcome.output.c_str(), nullptr);
            const Big exact = reference_result(reference.shape, Big(a.plain.c_str()), Big(b.plain.c_str()),
                                               exact_two_pi(), one_over_two_pi, false);
            const double error = exact.relative_error_of(result);
            worst = std::max(worst, error);
            ASSERT_LE(error, bound) << reference.name << " " << a.typed << " " << b.typed;
        }
        // Beyond the formula's own five units, or the decimals were never
        // rounded and the test would not tell Singles from Doubles.
        EXPECT_GT(worst, std::ldexp(1.0, -53)) << reference.name;
    }
}

// ---- Each frequency inverts its screen ----------------------------------------

double relative_difference(double a, double b) { return std::abs(a - b) / b; }

float screens_result(std::string_view name, float a, float b) {
    return numbers::to_single(calculation(name).formula(a, b));
}

TEST(Calculations, TheFrequencyOfAScreensResultIsTheScreensFrequency) {
    const double bound = std::ldexp(1.0, -23) * (1 + std::ldexp(1.0, -20));
    std::mt19937 random(3);
    for (int i = 0; i < pairs_per_row; ++i) {
        const float capacitance = random_value(Quantity::capacitance, random);
        const float inductance = random_value(Quantity::inductance, random);
        const float frequency = random_value(Quantity::frequency, random);
        const float xc = screens_result("xc", capacitance, frequency);
        ASSERT_LE(relative_difference(screens_result("fc", capacitance, xc), frequency), bound)
            << capacitance << " " << frequency;
        const float xl = screens_result("xl", inductance, frequency);
        ASSERT_LE(relative_difference(screens_result("fl", inductance, xl), frequency), bound)
            << inductance << " " << frequency;
    }
}

TEST(Calculations, AtTheResonantFrequencyTheScreensReactancesAreEqual) {
    const double bound = std::ldexp(1.0, -22) * (1 + std::ldexp(1.0, -20));
    std::mt19937 random(5);
    for (int i = 0; i < pairs_per_row; ++i) {
        const float capacitance = random_value(Quantity::capacitance, random);
        const float inductance = random_value(Quantity::inductance, random);
        const float resonance = screens_result("fr", inductance, capacitance);
        ASSERT_LE(relative_difference(screens_result("xl", inductance, resonance),
                                      screens_result("xc", capacitance, resonance)),
                  bound)
            << inductance << " " << capacitance;
    }
}

}  // namespace
