#pragma once
// A number on the screen: its text in the screens' one form, at the cursor.

namespace console {

class Console;

// The number's text and one blank, printed as one item at the cursor.
void print_number(Console& console, float value);

}  // namespace console
