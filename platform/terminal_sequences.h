#pragma once
// Every escape sequence the program sends to a terminal, all of them
// ECMA-48 or xterm but the Linux console's own cursor shapes. Those with
// numbers are CSI, the numbers and a final byte.

#include <string_view>

namespace platform::sequences {

inline constexpr std::string_view csi = "\x1b[";
inline constexpr char backspace = '\b';          // BS: one cell left, never past column 1
inline constexpr char cursor_position = 'H';    // CUP row;column (1;1 when left out)
inline constexpr char cursor_up = 'A';          // CUU n
inline constexpr char cursor_down = 'B';        // CUD n
inline constexpr char cursor_forward = 'C';     // CUF n
inline constexpr char cursor_back = 'D';        // CUB n
inline constexpr char erase_characters = 'X';   // ECH n: blanks n cells from the cursor on, which stays
inline constexpr char graphic_rendition = 'm';  // SGR p;...: colours and blinking
inline constexpr std::string_view default_rendition = "\x1b[0m";     // SGR 0: the terminal's default colours
inline constexpr std::string_view erase_to_line_end = "\x1b[K";      // EL 0
inline constexpr std::string_view erase_below = "\x1b[J";            // ED 0: the cursor's line on and all below
inline constexpr std::string_view home_and_clear = "\x1b[H\x1b[2J";  // CUP 1;1, ED 2
inline constexpr std::string_view hide_cursor = "\x1b[?25l";         // DECTCEM
inline constexpr std::string_view show_cursor = "\x1b[?25h";
inline constexpr std::string_view auto_wrap_off = "\x1b[?7l";        // DECAWM
inline constexpr std::string_view auto_wrap_on = "\x1b[?7h";
inline constexpr std::string_view new_line = "\r\n";

// DECSCUSR has no half block: the block stands in for it. Both blink, as
// the PC's cursor does. The Linux console has its own, with a real lower
// half.
struct ShapeSequences {
    std::string_view underline;
    std::string_view half_block;
};
inline constexpr ShapeSequences xterm_shapes{"\x1b[3 q", "\x1b[1 q"};
inline constexpr ShapeSequences linux_shapes{"\x1b[?2c", "\x1b[?4c"};
inline constexpr std::string_view linux_shape_reset = "\x1b[?0c";
// DECSCUSR n is CSI, the style 0 to 6 and these; 0 is the terminal's own
// configured default.
inline constexpr std::string_view cursor_style_final = " q";
inline constexpr std::string_view default_cursor_style = "\x1b[0 q";
// DECRQSS for DECSCUSR: the terminal answers with its cursor style.
inline constexpr std::string_view cursor_style_query = "\x1bP$q q\x1b\\";

}  // namespace platform::sequences
