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
    std::string keypad_on;       // smkx, its padding taken out
    std::string keypad_off;      // rmkx, its padding taken out
    bool utf8_locale = false;
    bool multiplexer = false;    // inside tmux or GNU screen (TMUX or STY set)
};

struct TerminalCapabilities {
    // It cannot place the cursor: no escape sequence at all, line by line.
    bool line_mode = false;
    // Send sequences::cursor_style_query once at start.
    bool ask_cursor_shape = false;
    // rows and columns are left as they are: the caller knows the size.
    TerminalOptions options;
};

TerminalCapabilities capabilities_from(const TerminalFacts& facts);

// From the environment and the terminfo entry of the terminal on fd.
TerminalFacts read_terminal_facts(int fd);
inline TerminalCapabilities terminal_capabilities(int fd) { return capabilities_from(read_terminal_facts(fd)); }

// A terminfo string as tputs sends it to a terminal that needs no delays:
// each well-formed padding, $<5>, $<10/>, $<2.5*>, taken out; a $ that
// begins none stays text.
std::string without_padding(std::string_view capability);

// The longest keypad string taken: the restore holds rmkx, and the terminal
// must be given back whole.
inline constexpr std::size_t max_keypad_string = 64;

// The character encoding as the locale variables name it, without loading
// the locale itself.
bool locale_is_utf8();

// The DECSCUSR that puts back a reported cursor style.
std::string cursor_shape_reset_for(int style);

}  // namespace platform
