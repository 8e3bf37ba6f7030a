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
    std::string_view name;          // capacitance
    std::string_view symbol;        // of its unit, UTF-8: F, Ω
    std::string_view ascii_symbol;  // F, ohm
};

// In the order of Quantity.
inline constexpr std::array<QuantityUnit, 4> quantity_units{{
    {"capacitance", "F", "F"},
    {"inductance", "H", "H"},
    {"frequency", "Hz", "Hz"},
    {"reactance", "\xCE\xA9", "ohm"},
}};

constexpr const QuantityUnit& unit_of(Quantity quantity) { return quantity_units[static_cast<std::size_t>(quantity)]; }

}  // namespace app
