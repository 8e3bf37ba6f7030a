#pragma once
// Code page 437 text as plain text for the user's locale, outside the
// screens: each code as its UTF-8 character when the locale names UTF-8,
// otherwise as the ASCII stand-in the screens draw for it. So the ohm sign
// reads the same on a result line as on the screen.

#include <string>
#include <string_view>

namespace console {

// From the locale variables (LC_ALL, LC_CTYPE, LANG), as the terminal is.
bool locale_is_utf8();

// Appends `text`, codes 32 to 126 as they are and every other code
// converted, so that no control code passes.
void append_for_locale(std::string& out, std::string_view text, bool utf8);

}  // namespace console
