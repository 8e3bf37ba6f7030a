/*
 * Thin forwarding to the platform layer, with no state kept here.
 */
#include "console/locale_text.h"

#include "platform/cp437.h"
#include "platform/terminal_capabilities.h"

namespace console {

bool locale_is_utf8() { return platform::locale_is_utf8(); }

// The caller supplies utf8, so one locale check can serve many appends.
void append_for_locale(std::string& out, std::string_view text, bool utf8) {
    platform::append_for_locale(out, text, utf8);
}

}  // namespace console
