/*
 * Adds the blank inside the number's own buffer, so both reach print_text as one item.
 */
#include "console/print_number.h"

#include "console/console.h"
#include "numbers/number_display.h"

namespace console {

void print_number(Console& console, float value) {
    numbers::NumberChars text = numbers::number_chars(value);
    text.chars[text.length++] = ' ';
    console.print_text(text.view());
}

}  // namespace console
