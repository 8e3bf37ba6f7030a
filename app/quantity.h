#pragma once
// What a calculation's values and results measure, and how each is named
// and written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app {

enum class Quantity : std::uint8_t { capacitance, inductance, frequency, reactance };

struct QuantityUnit {
    std::string_view name;          // capacitance, as JSON names it
    std::string_view with_article;  // a capacitance, as a refusal names it
    std::string_view operand;       // CAPACITANCE, as the command line names it
    std::string_view symbol;        // of its unit, UTF-8: F, Ω
    std::string_view ascii_symbol;  // F, ohm
    std::string_view unit_in_refusal;  // F, ohms: "'10mH' is not a capacitance (F)"
};

// In the order of Quantity.
inline constexpr std::array<QuantityUnit, 4> quantity_units{{
    {"capacitance", "a capacitance", "CAPACITANCE", "F", "F", "F"},
    {"inductance", "an inductance", "INDUCTANCE", "H", "H", "H"},
    {"frequency", "a frequency", "FREQUENCY", "Hz", "Hz", "Hz"},
    {"reactance", "a reactance", "REACTANCE", "\xCE\xA9", "ohm", "ohms"},
}};

constexpr const QuantityUnit& unit_of(Quantity quantity) { return quantity_units[static_cast<std::size_t>(quantity)]; }

// How a prefix scales a value. The capacitive reactance's screen takes
// picofarads and microfarads itself, as the typed Double times the numeric
// model's power(10, n) in Extended; there the form does the same for p and
// u, so that its answers go on equalling that screen's.
enum class PrefixScaling : std::uint8_t {
    decimal,
    as_the_picofarad_and_microfarad_screen,
};

}  // namespace app
