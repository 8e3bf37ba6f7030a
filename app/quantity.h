#pragma once
// What a calculation's values and results measure.

#include <cstdint>

namespace app {

enum class Quantity : std::uint8_t { capacitance, inductance, frequency, reactance };

}  // namespace app
