#pragma once
// The table of calculations: one row each, read by the main menu and its
// screens and by the command-line form alike. A row holds the menu code,
// the names, the quantities, the formulas, the result rows and the texts
// of the calculation's screen; a new calculation is a new row. The rows
// without a menu code are the command line's alone.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>

#include "app/quantity.h"
#include "numbers/numeric.h"

namespace app {

// A row of a result table: the first row whose test holds for the value
// says how it is scaled and what unit text follows it.
enum class LimitTest : std::uint8_t { below, at_most, always };

struct ResultRow {
    LimitTest test;
    numbers::Single limit;
    numbers::Double multiplier;    // the value of a Single or Double constant, exactly
    std::string_view unit;         // all that follows the value, in code page 437
};

// Both reactances: milli-, plain, kilo- or mega-ohms, the prefix followed by
// the ohm sign (code 234) and a blank. Limits 999 and 999999, not 1000 and
// 1000000.
inline constexpr ResultRow reactance_rows[] = {
    {LimitTest::below, 1.0f, 1000.0f, "mili\xEA "},
    {LimitTest::below, 999.0f, 1.0f, "\xEA "},
    {LimitTest::at_most, 999999.0f, 0.001f, "K\xEA "},
    {LimitTest::always, 0.0f, 0.000001f, "M\xEA "},
};

// The picofarad limit is 9E-9 (9000 pF), not 1E-9; the multipliers are
// exact Doubles.
inline constexpr ResultRow capacitance_rows[] = {
    {LimitTest::at_most, 9E-9f, 1E12, "pf "},
    {LimitTest::at_most, 0.01f, 1E6, "uf "},
    {LimitTest::always, 0.0f, 1.0f, "farads "},
};

// The microhenry limit is 0.000999, not 0.001; above 1E8 henrys the value
// is shown unscaled again. 1E6 is an exact Double, the rest are Singles.
inline constexpr ResultRow inductance_rows[] = {
    {LimitTest::at_most, 0.000999f, 1E6, "uh "},
    {LimitTest::below, 1.0f, 1000.0f, "mh "},
    {LimitTest::at_most, 999.0f, 1.0f, "Henerys "},
    {LimitTest::at_most, 1E8f, 0.001f, "Kh "},
    {LimitTest::always, 0.0f, 1.0f, "Henerys "},
};

// A multiplier of at most 29 significant bits times a Single (24) is exact
// in a Double, as it is in Extended: the product is scaled in Double.
constexpr bool exact_with_any_single(std::span<const ResultRow> rows) {
    return std::ranges::all_of(rows, [](const ResultRow& row) {
        constexpr int double_bits = 53;
        constexpr int single_bits = 24;
        const auto bits = std::bit_cast<std::uint64_t>(row.multiplier);
        const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        return double_bits - std::countr_zero(significand) <= double_bits - single_bits;
    });
}
static_assert(exact_with_any_single(reactance_rows) && exact_with_any_single(capacitance_rows) &&
              exact_with_any_single(inductance_rows));

// What a result is shown as: the value scaled by the first row that holds,
// stored as a Single, and the unit text written after it. The screens and
// the command line both show a result through this.
struct ShownResult {
    numbers::Single value;
    std::string_view unit;
};
ShownResult shown_result(std::span<const ResultRow> rows, numbers::Single result);

// How a screen asks for the value before the frequency: a field of its own,
// or the capacitance in a unit chosen first.
enum class FirstEntry : std::uint8_t { field, capacitance_in_unit };

// A calculation's screen: the menu line that picks it, its title bar, its
// first field (the 46-column label on row 8 and the entry box) and its
// result label.
struct ScreenTexts {
    std::string_view menu_line{};
    std::string_view title{};
    FirstEntry first_entry = FirstEntry::field;
    std::string_view first_label{};
    int first_box_column = 0;
    int first_box_width = 0;
    std::string_view result_label{};
};

// The arithmetic of the screens, in Extended from the stored Singles, with
// their factors 0.159 for 1/(2 pi) and 6.2832 for 2 pi, and its result
// stored as a Single.
using Formula = numbers::Single (*)(numbers::Single first, numbers::Single second);
// The same with 2 pi itself, in double precision, for --exact.
using ExactFormula = double (*)(double first, double second);

struct Calculation {
    numbers::Double menu_code = 0;  // its choice on the main menu; 0 for none
    std::string_view name;          // capacitive-reactance
    std::string_view short_name;    // xc
    Quantity value_quantity;        // of the value given first
    PrefixScaling value_scaling = PrefixScaling::decimal;  // how that value's prefix scales it
    Quantity second_quantity;
    Quantity result_quantity;
    Formula formula;
    ExactFormula exact_formula;
    std::span<const ResultRow> result_rows{};  // none: shown in SI form only
    ScreenTexts screen{};
};

inline constexpr numbers::Single one_over_two_pi = 0.159f;
inline constexpr numbers::Single two_pi = 6.2832f;
inline constexpr double exact_two_pi = 2 * std::numbers::pi;

inline constexpr std::array calculations{
    Calculation{
        .menu_code = 1.0,
        .name = "capacitive-reactance",
        .short_name = "xc",
        .value_quantity = Quantity::capacitance,
        .value_scaling = PrefixScaling::as_the_picofarad_and_microfarad_screen,
        .second_quantity = Quantity::frequency,
        .result_quantity = Quantity::reactance,
        .formula = [](numbers::Single capacitance, numbers::Single frequency) {
            return numbers::single_quotient(one_over_two_pi, capacitance, frequency);
        },
        .exact_formula = [](double capacitance, double frequency) {
            return 1 / (exact_two_pi * frequency * capacitance);
        },
        .result_rows = reactance_rows,
        .screen = {.menu_line = "   (1) Capacitive Reactance.            ",
                   .title = "          FIND CAPACITIVE REACTANCE           ",
                   .first_entry = FirstEntry::capacitance_in_unit,
                   .result_label = "         Reactance=                           "},
    },
    Calculation{
        .menu_code = 2.0,
        .name = "capacitance",
        .short_name = "c",
        .value_quantity = Quantity::reactance,
        .second_quantity = Quantity::frequency,
        .result_quantity = Quantity::capacitance,
        .formula = [](numbers::Single reactance, numbers::Single frequency) {
            return numbers::single_quotient(one_over_two_pi, reactance, frequency);
        },
        .exact_formula = [](double reactance, double frequency) { return 1 / (exact_two_pi * frequency * reactance); },
        .result_rows = capacitance_rows,
        .screen = {.menu_line = "   (2) Capacitance from reactance.      ",
                   .title = "               FIND CAPACITANCE               ",
                   .first_label = " Capacitive Reactance (in ohms)=              ",
                   .first_box_column = 51,
                   .first_box_width = 10,
                   .result_label = "         Capacitance=                         "},
    },
    Calculation{
        .menu_code = 3.0,
        .name = "inductive-reactance",
        .short_name = "xl",
        .value_quantity = Quantity::inductance,
        .second_quantity = Quantity::frequency,
        .result_quantity = Quantity::reactance,
        // Multiplied in this order: (frequency x inductance) x 2 pi.
        .formula = [](numbers::Single inductance, numbers::Single frequency) {
            return numbers::single_product(frequency, inductance, two_pi);
        },
        .exact_formula = [](double inductance, double frequency) { return exact_two_pi * frequency * inductance; },
        .result_rows = reactance_rows,
        .screen = {.menu_line = "   (3) Inductive Reactance.             ",
                   .title = "           FIND INDUCTIVE REACTANCE           ",
                   .first_label = " Inductance (in henerys)=                     ",
                   .first_box_column = 44,
                   .first_box_width = 14,
                   .result_label = "         Reactance=                           "},
    },
    Calculation{
        .menu_code = 4.0,
        .name = "inductance",
        .short_name = "l",
        .value_quantity = Quantity::reactance,
        .second_quantity = Quantity::frequency,
        .result_quantity = Quantity::inductance,
        .formula = [](numbers::Single reactance, numbers::Single frequency) {
            return numbers::single_quotient(reactance, frequency, two_pi);
        },
        .exact_formula = [](double reactance, double frequency) { return reactance / (exact_two_pi * frequency); },
        .result_rows = inductance_rows,
        .screen = {.menu_line = "   (4) Inductance from reactance.       ",
                   .title = "                FIND INDUCTANCE               ",
                   .first_label = " Inductive Reactance (in ohms)=               ",
                   .first_box_column = 50,
                   .first_box_width = 10,
                   .result_label = "         Inductance=                          "},
    },
    // The frequencies, each the inverse of a screen's calculation with its
    // factors: fc of xc's capacitance and result gives back its frequency.
    Calculation{
        .name = "capacitive-frequency",
        .short_name = "fc",
        .value_quantity = Quantity::capacitance,
        .second_quantity = Quantity::reactance,
        .result_quantity = Quantity::frequency,
        .formula = [](numbers::Single capacitance, numbers::Single reactance) {
            return numbers::single_quotient(one_over_two_pi, capacitance, reactance);
        },
        .exact_formula = [](double capacitance, double reactance) {
            return 1 / (exact_two_pi * capacitance * reactance);
        },
    },
    Calculation{
        .name = "inductive-frequency",
        .short_name = "fl",
        .value_quantity = Quantity::inductance,
        .second_quantity = Quantity::reactance,
        .result_quantity = Quantity::frequency,
        .formula = [](numbers::Single inductance, numbers::Single reactance) {
            return numbers::single_quotient(reactance, inductance, two_pi);
        },
        .exact_formula = [](double inductance, double reactance) { return reactance / (exact_two_pi * inductance); },
    },
    // Where the screens' two reactances are equal: 6.2832 f L = 0.159 / (f C).
    Calculation{
        .name = "resonant-frequency",
        .short_name = "fr",
        .value_quantity = Quantity::inductance,
        .second_quantity = Quantity::capacitance,
        .result_quantity = Quantity::frequency,
        .formula = [](numbers::Single inductance, numbers::Single capacitance) {
            return numbers::to_single(std::sqrt(
                numbers::divide(one_over_two_pi, numbers::multiply(numbers::multiply(inductance, capacitance), two_pi))));
        },
        .exact_formula = [](double inductance, double capacitance) {
            return 1 / (exact_two_pi * std::sqrt(inductance * capacitance));
        },
    },
};

// By its name or its short name; null for any other text.
const Calculation* find_calculation(std::string_view name);

}  // namespace app
