// Values typed for the command-line form: every prefix, RKM code, unit and
// case rule, the refusals, the hints, and the Single range edges. An
// accepted value must be the screens' Single: what text_to_number gives
// for the number written out in full, stored once; or, for picofarads and
// microfarads scaled as their screen scales them, the typed number times
// power(10, n) in Extended, stored once.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form/engineering_value.h"
#include "numbers/numeric.h"
#include "numbers/text_to_number.h"

namespace {

using app::Quantity;
using app::ValueVerdict;

constexpr Quantity capacitance = Quantity::capacitance;
constexpr Quantity inductance = Quantity::inductance;
constexpr Quantity frequency = Quantity::frequency;
constexpr Quantity reactance = Quantity::reactance;

struct Accepted {
    std::string_view text;
    Quantity quantity;
    std::string_view number;  // what the screens would be typed
    int power;                // of ten for the prefix; 0 for none
};

void PrintTo(const Accepted& c, std::ostream* out) { *out << c.text; }

// The number with its point moved `power` places, as the screens read it
// written out in full: 4.7 and 3 as 4700, 1e3 and -12 as 1e-9.
numbers::Single as_written_in_full(std::string_view number, int power) {
    const std::size_t letter = number.find_first_of("eE");
    const std::string mantissa(number.substr(0, letter));
    const int exponent = letter == std::string_view::npos ? 0 : std::stoi(std::string(number.substr(letter + 1)));
    return numbers::to_single(numbers::text_to_number(mantissa + "e" + std::to_string(exponent + power)));
}

// As the screens store a field: plainly, or scaled as picofarads are.
numbers::Single as_the_screens_store(std::string_view number, int power) {
    const double typed = numbers::text_to_number(number);
    if (power == 0) {
        return numbers::to_single(typed);
    }
    return numbers::to_single(numbers::multiply(typed, numbers::power(10, power)));
}

// Accepted, and read as `expected` stores the number.
void expect_read_as(const Accepted& c, app::PrefixScaling scaling,
                    numbers::Single (*expected)(std::string_view number, int power)) {
    SCOPED_TRACE(testing::PrintToString(c));
    const app::ValueReading reading = app::read_value(c.text, c.quantity, scaling);
    ASSERT_EQ(reading.verdict, ValueVerdict::accepted);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(reading.value), std::bit_cast<std::uint32_t>(expected(c.number, c.power)));
}

TEST(EngineeringValue, EachFormGivesTheSingleOfTheNumberWrittenInFull) {
    const Accepted cases[] = {
        // Every prefix, case-sensitive; K is kilo too.
        {"100f", capacitance, "100", -15},
        {"100p", capacitance, "100", -12},
        {"4.7n", capacitance, "4.7", -9},
        {"2.2u", capacitance, "2.2", -6},
        {"2.2\xC2\xB5", capacitance, "2.2", -6},  // micro sign
        {"2.2\xCE\xBC", capacitance, "2.2", -6},  // Greek mu
        {"10m", inductance, "10", -3},
        {"4.7k", reactance, "4.7", 3},
        {"4.7K", reactance, "4.7", 3},
        {"1M", frequency, "1", 6},
        {"2.4G", frequency, "2.4", 9},
        // The prefix first, then the unit in any case.
        {"100F", capacitance, "100", 0},
        {"100fF", capacitance, "100", -15},
        {"100ff", capacitance, "100", -15},
        {"1uf", capacitance, "1", -6},
        {"1uF", capacitance, "1", -6},
        {"1\xC2\xB5" "F", capacitance, "1", -6},
        {"10mh", inductance, "10", -3},
        {"10mH", inductance, "10", -3},
        {"10H", inductance, "10", 0},
        {"10h", inductance, "10", 0},
        {"1MHz", frequency, "1", 6},
        {"1mHz", frequency, "1", -3},  // millihertz
        {"1m", frequency, "1", -3},
        {"1KHZ", frequency, "1", 3},
        {"50hz", frequency, "50", 0},
        {"50hZ", frequency, "50", 0},
        {"1k\xCE\xA9", reactance, "1", 3},      // capital omega
        {"1k\xE2\x84\xA6", reactance, "1", 3},  // ohm sign
        {"47\xCE\xA9", reactance, "47", 0},
        {"1mohm", reactance, "1", -3},
        {"1Mohm", reactance, "1", 6},
        {"47OHMS", reactance, "47", 0},
        {"47Ohm", reactance, "47", 0},
        {"10R", reactance, "10", 0},
        {"10r", reactance, "10", 0},
        {"1kR", reactance, "1", 3},
        // RKM codes: the marker is the point, a prefix letter scales besides.
        {"4k7", reactance, "4.7", 3},
        {"4K7", reactance, "4.7", 3},
        {"4n7", capacitance, "4.7", -9},
        {"4n7F", capacitance, "4.7", -9},
        {"4k7F", capacitance, "4.7", 3},  // 4.7 kilofarads, as written
        {"2u2", inductance, "2.2", -6},
        {"2\xC2\xB5" "2H", inductance, "2.2", -6},
        {"1M5", frequency, "1.5", 6},
        {"1m5Hz", frequency, "1.5", -3},
        {"47k0", reactance, "47.0", 3},
        {"n47", capacitance, ".47", -9},
        {"k7", reactance, ".7", 3},
        {"4R7", reactance, "4.7", 0},
        {"4r7", reactance, "4.7", 0},
        {"R47", reactance, ".47", 0},
        {"0R5", reactance, "0.5", 0},
        // Numbers: a point on either side, an exponent, with a prefix too.
        {".5u", capacitance, ".5", -6},
        {"5.", frequency, "5.", 0},
        {"+5", frequency, "+5", 0},
        {"1e3", frequency, "1e3", 0},
        {"1E3Hz", frequency, "1E3", 0},
        {"1e3p", capacitance, "1e3", -12},
        {"1e+3p", capacitance, "1e+3", -12},
        {"2.2e-3u", capacitance, "2.2e-3", -6},
        {"5.e3", frequency, "5.e3", 0},
        {"0.000001", frequency, "0.000001", 0},
        // Short numbers are read in one division, longer ones as the screens read them.
        {"999999999999999", frequency, "999999999999999", 0},
        {"1234567890123456789", frequency, "1234567890123456789", 0},
        {"98765432.10987654321p", capacitance, "98765432.10987654321", -12},
        {"123456789012345678901234567890", frequency, "123456789012345678901234567890", 0},
        {"3.14159265358979323846", frequency, "3.14159265358979323846", 0},
        // The Single range: its largest value and what rounds to it, the
        // smallest subnormal, and a picofarad value far beyond the range.
        {"3.4028235e38", frequency, "3.4028235e38", 0},
        {"3.40282356e38", frequency, "3.40282356e38", 0},
        {"340.282356e36Hz", frequency, "340.282356e36", 0},
        {"1e-45", frequency, "1e-45", 0},
        {"1.4e-45", frequency, "1.4e-45", 0},
        {"1e40p", capacitance, "1e40", -12},
        // Where power(10, n) would give another Single.
        {"196599k", frequency, "196599", 3},
        {"196599kHz", frequency, "196599", 3},
        {"1.96599M", frequency, "1.96599", 6},
        {"16777217k", frequency, "16777217", 3},
        {"123456789012345678901234G", frequency, "123456789012345678901234", 9},
        {"0.0000000000000000000000000001234567p", capacitance, "0.0000000000000000000000000001234567", -12},
        {"3.4028235e29G", frequency, "3.4028235e29", 9},
    };
    for (const Accepted& c : cases) {
        expect_read_as(c, app::PrefixScaling::decimal, as_written_in_full);
    }
}

// The capacitive reactance's own scaling: p, u and µ as its screen takes
// them, every other prefix as the decimal it names.
TEST(EngineeringValue, PicofaradsAndMicrofaradsOfTheCapacitiveReactanceAreScaledAsItsScreen) {
    const Accepted cases[] = {
        {"100p", capacitance, "100", -12},
        {"100pF", capacitance, "100", -12},
        {"2.2u", capacitance, "2.2", -6},
        {"2.2\xC2\xB5", capacitance, "2.2", -6},
        {"2.2\xCE\xBC" "F", capacitance, "2.2", -6},
        {"4p7", capacitance, "4.7", -12},
        {"1e3p", capacitance, "1e3", -12},
        {"98765432.10987654321p", capacitance, "98765432.10987654321", -12},
        {"1e40p", capacitance, "1e40", -12},
        {"7u", capacitance, "7", -6},
        {"441363265625u", capacitance, "441363265625", -6},
    };
    const Accepted decimal_cases[] = {
        {"4n7", capacitance, "4.7", -9},
        {"100f", capacitance, "100", -15},
        {"10m", capacitance, "10", -3},
        {"1k", capacitance, "1", 3},
        {"100", capacitance, "100", 0},
    };
    constexpr auto screen = app::PrefixScaling::as_the_picofarad_and_microfarad_screen;
    for (const Accepted& c : cases) {
        expect_read_as(c, screen, as_the_screens_store);
    }
    for (const Accepted& c : decimal_cases) {
        expect_read_as(c, screen, as_written_in_full);
    }
    // The two ways differ, rarely for a negative power, or one of them
    // would do for both.
    EXPECT_NE(app::read_value("441363265625u", capacitance, screen).value,
              app::read_value("441363265625u", capacitance).value);
}

// Many numbers of the usual form, and some whose scaled value lies within
// a few units of a Double's last place of a Single's rounding boundary
// (118430773p and the like), scaled as the screen scales them.
TEST(EngineeringValue, ScaledAsTheScreenForManyNumbers) {
    constexpr auto screen = app::PrefixScaling::as_the_picofarad_and_microfarad_screen;
    std::vector<std::string> numbers = {"118430773", "160334057", "236861546", "258698783", "16777217",
                                        "9999999999999999999", "0.000000000000000001"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> whole(1, 99'999'999);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 9'999);
    for (int i = 0; i < 50'000; ++i) {
        numbers.push_back(std::to_string(whole(random)));
        numbers.push_back(std::to_string(whole(random) % 10'000) + "." + std::to_string(fraction(random)));
    }
    for (const std::string& number : numbers) {
        for (const auto& [prefix, power] : {std::pair{"p", -12}, std::pair{"u", -6}}) {
            const app::ValueReading reading = app::read_value(number + prefix, capacitance, screen);
            ASSERT_EQ(reading.verdict, ValueVerdict::accepted) << number << prefix;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(reading.value),
                      std::bit_cast<std::uint32_t>(as_the_screens_store(number, power)))
                << number << prefix;
        }
    }
}

// Without the decimal the reading is the same but for it, which is then
// left 0 only where it would cost a step of its own.
TEST(EngineeringValue, AReadingWithoutItsDecimalIsTheSameButForIt) {
    constexpr auto screen = app::PrefixScaling::as_the_picofarad_and_microfarad_screen;
    constexpr auto decimal = app::PrefixScaling::decimal;
    const struct {
        std::string_view text;
        Quantity quantity;
        app::PrefixScaling scaling;
        bool decimal_left;
    } cases[] = {
        {"4700p", capacitance, screen, true},
        {"2.2u", capacitance, screen, true},
        {"4p7", capacitance, screen, true},
        {"1e3p", capacitance, screen, true},
        {"98765432.10987654321p", capacitance, screen, true},
        {"4n7", capacitance, screen, false},
        {"100", capacitance, screen, false},
        {"100p", capacitance, decimal, false},
        {"1000", frequency, decimal, false},
        {"1.5MHz", frequency, decimal, false},
        {"4k7", reactance, decimal, false},
        {"9007199254740993.00000000001e-3k", frequency, decimal, true},
        {"0", frequency, decimal, false},
        {"1e40", frequency, decimal, false},
        {"1e-50", frequency, decimal, false},
        {"x", frequency, decimal, false},
    };
    for (const auto& c : cases) {
        const app::ValueReading with = app::read_value(c.text, c.quantity, c.scaling, app::DecimalNeed::needed);
        const app::ValueReading without =
            app::read_value(c.text, c.quantity, c.scaling, app::DecimalNeed::not_needed);
        EXPECT_EQ(without.verdict, with.verdict) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(without.value), std::bit_cast<std::uint32_t>(with.value)) << c.text;
        EXPECT_EQ(without.digits, with.digits) << c.text;
        EXPECT_EQ(without.power, with.power) << c.text;
        EXPECT_EQ(without.decimal, c.decimal_left ? 0.0 : with.decimal) << c.text;
    }
}

TEST(EngineeringValue, PrefixesScaleAsThePicofaradAndMicrofaradScreensDo) {
    // The bit patterns a typed 1 gets on the screens for p and u.
    constexpr auto screen = app::PrefixScaling::as_the_picofarad_and_microfarad_screen;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(app::read_value("1p", capacitance, screen).value), 0x2B8CBCCCu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(app::read_value("1u", capacitance, screen).value), 0x358637BDu);
    // A value is what its digits say: 196599k is 196599000.
    EXPECT_EQ(app::read_value("196599k", frequency).value, app::read_value("196599000", frequency).value);
    EXPECT_EQ(app::read_value("196599k", frequency).value, 196599000.0f);
    EXPECT_EQ(app::read_value("4k7", reactance).value, 4700.0f);
    EXPECT_EQ(app::read_value("4R7", reactance).value, 4.7f);
    EXPECT_EQ(app::read_value("1MHz", frequency).value, 1e6f);
    EXPECT_EQ(app::read_value("159", reactance).value, 159.0f);
}

// For --exact every value is also the Double nearest the decimal it names,
// whatever the screens' scaling of its Single: strtod of it written out.
TEST(EngineeringValue, EachValueAlsoCarriesTheDoubleOfItsDecimal) {
    constexpr auto screen = app::PrefixScaling::as_the_picofarad_and_microfarad_screen;
    constexpr auto decimal = app::PrefixScaling::decimal;
    const struct {
        std::string_view text;
        Quantity quantity;
        app::PrefixScaling scaling;
        const char* written_out;
    } cases[] = {
        {"100p", capacitance, screen, "100e-12"},
        {"100pF", capacitance, decimal, "100e-12"},
        {"2.2u", capacitance, screen, "2.2e-6"},
        {"2.2\xC2\xB5" "F", capacitance, screen, "2.2e-6"},
        {"4p7", capacitance, screen, "4.7e-12"},
        {"1e3p", capacitance, screen, "1e-9"},
        {"441363265625u", capacitance, screen, "441363.265625"},
        {"98765432.10987654321p", capacitance, screen, "98765432.10987654321e-12"},
        {"4n7", capacitance, screen, "4.7e-9"},
        {"1.23456789012k", reactance, decimal, "1234.56789012"},
        {"4k7", reactance, decimal, "4700"},
        {"4R7", reactance, decimal, "4.7"},
        {"196599k", frequency, decimal, "196599000"},
        {"16777217", frequency, decimal, "16777217"},
        {"0.1", frequency, decimal, "0.1"},
        {"2.5e-3mH", inductance, decimal, "2.5e-6"},
        {"1e-40", frequency, decimal, "1e-40"},
        // Past the 19 digits the screens' reader keeps: a halfway case it
        // would round to even, and the same with an exponent and a prefix.
        {"9007199254740993.00000000001", frequency, decimal, "9007199254740993.00000000001"},
        {"9007199254740993.00000000001e-3k", frequency, decimal, "9007199254740993.00000000001"},
        {"+9007199254740993000000000001e-21G", frequency, decimal, "9007199254740993.000000000001"},
        {"9007199254740993000000000001e-30p", capacitance, screen, "9007199254740993000000000001e-42"},
        {"9007199254740993k000000000001", frequency, decimal, "9007199254740993000.000000000001"},
    };
    for (const auto& c : cases) {
        const app::ValueReading reading = app::read_value(c.text, c.quantity, c.scaling);
        ASSERT_EQ(reading.verdict, ValueVerdict::accepted) << c.text;
        EXPECT_EQ(reading.decimal, std::strtod(c.written_out, nullptr)) << c.text;
    }
    // The Single stays the screens' own: 100p and 1.23456789012k each differ
    // from their Doubles.
    EXPECT_NE(static_cast<double>(app::read_value("100p", capacitance, screen).value), 100e-12);
    EXPECT_NE(static_cast<double>(app::read_value("1.23456789012k", reactance).value), 1234.56789012);
}

struct Refused {
    std::string_view text;
    Quantity quantity;
    ValueVerdict verdict;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.text)); }

TEST(EngineeringValue, AnythingButWhollyAValueOfTheQuantityIsRefused) {
    using enum ValueVerdict;
    // 1 after zeros: as long as a screen field, then one longer.
    const std::string longest_plain = std::string(app::longest_value - 1, '0') + "1";
    const std::string too_long_plain = longest_plain + "0";
    const Refused cases[] = {
        // Another quantity's unit, or a value that is not one.
        {"10mH", capacitance, not_the_quantity},
        {"1MHz", capacitance, not_the_quantity},
        {"1F", frequency, not_the_quantity},
        {"1M\xCE\xA9", frequency, not_the_quantity},
        {"1H", reactance, not_the_quantity},
        {"1ohm", inductance, not_the_quantity},
        {"1\xCE\xA9", capacitance, not_the_quantity},
        {"4R7", capacitance, not_the_quantity},  // R is the ohm
        {"4R7", frequency, not_the_quantity},
        {"4R7ohm", reactance, not_the_quantity},  // R already is the unit
        {"4.7x", capacitance, not_the_quantity},
        {"", capacitance, not_the_quantity},
        // No blanks inside, before or after.
        {"1 0", frequency, not_the_quantity},
        {" 10", frequency, not_the_quantity},
        {"10 ", frequency, not_the_quantity},
        {"10\t", frequency, not_the_quantity},
        {"100 pF", capacitance, not_the_quantity},
        // Numbers the screens would read in part.
        {"1E", frequency, not_the_quantity},
        {"1e", frequency, not_the_quantity},
        {"1e+", frequency, not_the_quantity},
        {"1eHz", frequency, not_the_quantity},
        {"E5", frequency, not_the_quantity},
        {"1D3", frequency, not_the_quantity},
        {".", frequency, not_the_quantity},
        {"+", frequency, not_the_quantity},
        {"-", frequency, not_the_quantity},
        {"1.2.3", frequency, not_the_quantity},
        {"1,5", frequency, not_the_quantity},
        {"&H10", frequency, not_the_quantity},
        {"0x10", frequency, not_the_quantity},
        {"12%", frequency, not_the_quantity},
        {"5!", frequency, not_the_quantity},
        {"1e3.5", frequency, not_the_quantity},
        {"inf", frequency, not_the_quantity},
        {"nan", frequency, not_the_quantity},
        // Prefixes are case-sensitive, one only, before the unit.
        {"1P", capacitance, not_the_quantity},
        {"1N", capacitance, not_the_quantity},
        {"1U", capacitance, not_the_quantity},
        {"1g", frequency, not_the_quantity},
        {"1mm", frequency, not_the_quantity},
        {"1kk", reactance, not_the_quantity},
        {"1FF", capacitance, not_the_quantity},
        {"1Fp", capacitance, not_the_quantity},
        {"1\xB5", capacitance, not_the_quantity},  // a micro sign not in UTF-8
        {"1\xC2", capacitance, not_the_quantity},
        // RKM codes hold no point and no exponent.
        {"4.7k7", reactance, not_the_quantity},
        {"4k7.5", reactance, not_the_quantity},
        {"4k7e3", reactance, not_the_quantity},
        {"4k7k", reactance, not_the_quantity},
        {"k", reactance, not_the_quantity},
        {"R", reactance, not_the_quantity},
        // Zero and below.
        {"0", frequency, not_positive},
        {"0p", capacitance, not_positive},
        {"0.000", frequency, not_positive},
        {"0e5", frequency, not_positive},
        {"-0", frequency, not_positive},
        {"-5", frequency, not_positive},
        {"-4k7", reactance, not_positive},
        {"-R47", reactance, not_positive},
        {"-1e400", frequency, not_positive},
        // Zeros past the 15 digits a whole number holds, and a 1 after them.
        {"0.0000000000000000000", frequency, not_positive},
        {"0000000000000000000000e5", frequency, not_positive},
        {"00000000000000000000k00", reactance, not_positive},
        {"0000000000000000000000000.000000000000000000001", frequency, accepted},
        {"00000000000000000000k001", reactance, accepted},
        // Beyond the Single range either way.
        {"3.4028236e38", frequency, too_large},
        {"4e38", frequency, too_large},
        {"3.4028236e29G", frequency, too_large},
        {"3.4028235e29G", frequency, accepted},
        {"1e400", frequency, too_large},
        {"1e99999", frequency, too_large},
        {"7e-46", frequency, too_small},
        {"1e-50", frequency, too_small},
        {"1e-400", frequency, too_small},
        {"1e-40f", capacitance, too_small},
        // As long as a screen field, and longer.
        {longest_plain, frequency, accepted},
        {too_long_plain, frequency, too_long},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(app::read_value(c.text, c.quantity).verdict, c.verdict);
    }
}

TEST(EngineeringValue, RefusalsNameTheQuantityAndItsUnit) {
    EXPECT_EQ(app::quantity_name(capacitance).with_article, "a capacitance");
    EXPECT_EQ(app::quantity_name(capacitance).unit, "F");
    EXPECT_EQ(app::quantity_name(inductance).with_article, "an inductance");
    EXPECT_EQ(app::quantity_name(inductance).unit, "H");
    EXPECT_EQ(app::quantity_name(frequency).with_article, "a frequency");
    EXPECT_EQ(app::quantity_name(frequency).unit, "Hz");
    EXPECT_EQ(app::quantity_name(reactance).with_article, "a reactance");
    EXPECT_EQ(app::quantity_name(reactance).unit, "ohms");
}

}  // namespace
