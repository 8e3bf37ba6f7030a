#include "platform/cp437.h"

namespace platform {

// Rows of 16 codes each.
const std::array<char32_t, 256> cp437_unicode = {
    // 0x00: the graphic forms of the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20 to 0x7E: ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades and box drawing
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek and mathematics
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

namespace {

// Stand-ins in the same layout: box corners and junctions '+', single
// horizontal lines '-', double ones '=', vertical lines '|'.
constexpr char ascii_stand_ins[257] =
    " oov****#o#mfdd*"       // 0x00 (code 0 and the graphic control forms)
    "><|!PS_|^v><L-^v"       // 0x10
    " !\"#$%&'()*+,-./"      // 0x20
    "0123456789:;<=>?"       // 0x30
    "@ABCDEFGHIJKLMNO"       // 0x40
    "PQRSTUVWXYZ[\\]^_"      // 0x50
    "`abcdefghijklmno"       // 0x60
    "pqrstuvwxyz{|}~^"       // 0x70
    "CueaaaaceeeiiiAA"       // 0x80
    "EaAooouuyOUcLYPf"       // 0x90
    "aiounNao?--?" "?!<>"    // 0xA0
    ".:#|++++++|+++++"       // 0xB0
    "++++-++++++++=++"       // 0xC0
    "+++++++++++#####"       // 0xD0
    "aBGpSsutFOOd8fen"       // 0xE0
    "=+><()/~o..vn2# ";      // 0xF0
static_assert(sizeof ascii_stand_ins == 257);

// Other spellings of characters the code page has, as terminals send them.
struct UnicodeAlias {
    char32_t character;
    std::uint8_t code;
};

constexpr UnicodeAlias unicode_aliases[] = {
    {U'\u2126', 234},  // OHM SIGN for the capital omega
    {U'\u03B2', 225},  // Greek beta for sharp s
    {U'\u03BC', 230},  // Greek mu for micro sign
    {U'\u2205', 237},  // empty set for phi
    {U'\u2208', 238},  // element of for epsilon
    {U'\u220A', 238},
};

}  // namespace

std::optional<std::uint8_t> cp437_from_unicode(char32_t character) {
    // The lower half is ASCII, control codes included.
    if (character < 0x80) {
        return static_cast<std::uint8_t>(character);
    }
    for (int code = 1; code < 256; ++code) {
        if (cp437_unicode[static_cast<std::size_t>(code)] == character) {
            return static_cast<std::uint8_t>(code);
        }
    }
    for (const UnicodeAlias& alias : unicode_aliases) {
        if (alias.character == character) {
            return alias.code;
        }
    }
    return std::nullopt;
}

char cp437_ascii_stand_in(std::uint8_t code) { return ascii_stand_ins[code]; }

Utf8Bytes utf8_bytes(char32_t c) {
    auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        return {{byte(c)}, 1};
    }
    if (c < 0x800) {
        return {{byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))}, 2};
    }
    if (c < 0x10000) {
        return {{byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))}, 3};
    }
    return {{byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
             byte(0x80 | (c & 0x3F))},
            4};
}

namespace {

bool passes(std::uint8_t code, ControlCodes kept) {
    return (code >= 0x20 && code < 0x7F) || (code < 0x20 && (kept & control_code(code)) != 0);
}

}  // namespace

void append_for_locale(std::string& out, std::string_view text, bool utf8, ControlCodes kept) {
    // Mostly plain ASCII up to a unit or a frame piece.
    std::size_t plain = 0;
    while (plain < text.size() && passes(static_cast<std::uint8_t>(text[plain]), kept)) {
        ++plain;
    }
    out.append(text.substr(0, plain));
    for (const char byte : text.substr(plain)) {
        const auto code = static_cast<std::uint8_t>(byte);
        if (passes(code, kept)) {
            out.push_back(byte);
        } else if (utf8) {
            out += utf8_bytes(cp437_unicode[code]).view();
        } else {
            out.push_back(cp437_ascii_stand_in(code));
        }
    }
}

}  // namespace platform
