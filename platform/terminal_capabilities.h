#pragma once
// What the terminal can do, from TERM, terminfo and the locale: the
// renderer's options, whether the terminal can place the cursor at all
// (otherwise the program runs line by line), and whether to ask it for the
// user's cursor shape.

#include <string>
#include <string_view>

#include "platform/terminal_renderer.h"

namespace platform {

// What is known about the terminal before anything is decided.
struct TerminalFacts {
    std::string term;            // empty: TERM unset or empty
    bool known = false;          // terminfo has an entry for it
    bool back_colour_erase = false;  // bce
    bool erase_characters = false;   // ech
    bool cursor_addressing = false;  // cup
    std::string keypad_on;       // smkx
    std::string keypad_off;      // rmkx
    bool utf8_locale = false;
};

struct TerminalCapabilities {
    // It cannot place the cursor: no escape sequence at all, line by line.
    bool line_mode = false;
    // Send cursor_shape_query once at start.
    bool ask_cursor_shape = false;
    // rows and columns are left as they are: the caller knows the size.
    TerminalOptions options;
};

TerminalCapabilities capabilities_from(const TerminalFacts& facts);

// From the environment and the terminfo entry of the terminal on fd.
TerminalFacts read_terminal_facts(int fd);
inline TerminalCapabilities terminal_capabilities(int fd) { return capabilities_from(read_terminal_facts(fd)); }

// The character encoding as the locale variables name it, without loading
// the locale itself.
bool locale_is_utf8();

// DECRQSS for DECSCUSR: the terminal answers with its cursor style.
inline constexpr std::string_view cursor_shape_query = "\x1bP$q q\x1b\\";

// The DECSCUSR that puts back a reported cursor style.
std::string cursor_shape_reset_for(int style);

}  // namespace platform
