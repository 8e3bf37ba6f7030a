#pragma once
// A Single's text in the screens' form, as a string to compare.

#include <string>

#include "numbers/number_display.h"

namespace testing_support {

inline std::string number_text(float value) { return std::string(numbers::number_chars(value).view()); }

}  // namespace testing_support
