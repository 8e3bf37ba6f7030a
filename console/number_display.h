#pragma once
// The one text form in which numbers are shown: a sign column, at most 7
// (Single) or 15 (Double) significant digits, no zero before the point, no
// trailing zeros, E or D notation past the fixed range.

#include <string>

namespace console {

class Console;

std::string number_text(float value);
std::string number_text(double value);

// number_text(value) and one blank, printed as one item at the cursor.
void print_number(Console& console, float value);

}  // namespace console
