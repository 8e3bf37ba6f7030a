#pragma once
// Code page 437: the Unicode character of every code, and back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Codes 1 to 31 and 127 map to their graphic forms (☺ ☻ ♥ … ⌂); 0 and 255
// show as blanks (U+0020 and U+00A0).
extern const std::array<char32_t, 256> cp437_unicode;

// The code of a Unicode character that code page 437 has, for typed input.
std::optional<std::uint8_t> cp437_from_unicode(char32_t character);

// A plain ASCII stand-in, for terminals that cannot show UTF-8.
char cp437_ascii_stand_in(std::uint8_t code);

// One character as UTF-8 (1 to 4 bytes).
struct Utf8Bytes {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};
Utf8Bytes utf8_bytes(char32_t character);

// Control codes (0 to 31), one bit each.
using ControlCodes = std::uint32_t;
constexpr ControlCodes control_code(std::uint8_t code) { return ControlCodes{1} << code; }

// Appends code page 437 text as plain text in the user's locale: codes 32
// to 126 and the control codes in `kept` as they are, every other code as
// its UTF-8 character, or its ASCII stand-in where the locale is not UTF-8.
// So no other control code (ESC above all) passes.
void append_for_locale(std::string& out, std::string_view text, bool utf8, ControlCodes kept = 0);

}  // namespace platform
