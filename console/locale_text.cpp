/*
 * Converts code page 437 text into output for the locale: the leading plain run is appended in one
 * piece, and the remaining codes are sorted one at a time.
 */
#include "console/locale_text.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/terminal_capabilities.h"

namespace console {

bool locale_is_utf8() { return platform::locale_is_utf8(); }

namespace {

bool is_plain(std::uint8_t code) { return code >= 0x20 && code < 0x7F; }

}  // namespace

void append_for_locale(std::string& out, std::string_view text, bool utf8) {
    // Results are mostly plain ASCII up to their unit.
    std::size_t plain = 0;
    while (plain < text.size() && is_plain(static_cast<std::uint8_t>(text[plain]))) {
        ++plain;
    }
    out.append(text.substr(0, plain));
    for (const char byte : text.substr(plain)) {
        // Where char is signed, code 0xEA would read as -22; the cast makes it 234, a valid table
        // index.
        const auto code = static_cast<std::uint8_t>(byte);
        if (is_plain(code)) {
            out.push_back(byte);
        } else if (utf8) {
            out += platform::utf8_bytes(platform::cp437_unicode[code]).view();
        } else {
            out.push_back(platform::cp437_ascii_stand_in(code));
        }
    }
}

}  // namespace console
