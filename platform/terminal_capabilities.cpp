/*
 * Gathers facts about the terminal from the environment and terminfo, then derives the renderer's
 * options from them. The decision step reads nothing but the facts it is given, so the same facts
 * lead to the same result. Rows and columns stay at their defaults here.
 */
#include "platform/terminal_capabilities.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminfo.h"

namespace platform {

namespace {

// Setting bit 0x20 folds ASCII letters to lower case and leaves digits and the hyphen alone.
bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return (a | 0x20) == (b | 0x20);
           }) != text.end();
}

bool names_linux_console(std::string_view term) { return term == "linux" || term.starts_with("linux-"); }

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

bool locale_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const std::string value = environment_value(name);
        // The first variable with a value decides: LC_ALL=C gives false even when LANG is
        // en_US.UTF-8.
        if (!value.empty()) {
            return contains_ignoring_case(value, "UTF-8") || contains_ignoring_case(value, "UTF8");
        }
    }
    return false;
}

TerminalCapabilities capabilities_from(const TerminalFacts& facts) {
    TerminalCapabilities result;
    TerminalOptions& options = result.options;
    options.utf8 = facts.utf8_locale;
    options.linux_console = names_linux_console(facts.term);
    // Without an entry nothing is known: the ANSI terminal assumed all along.
    if (!facts.known) {
        // Line mode stays off and the cursor shape is not asked for.
        return result;
    }
    if (!facts.cursor_addressing) {
        result.line_mode = true;
        return result;
    }
    options.back_colour_erase = facts.back_colour_erase;
    options.erase_characters = facts.erase_characters;
    options.keypad_on = facts.keypad_on;
    options.keypad_off = facts.keypad_off;
    // The Linux console has no DECRQSS and would show the query's text.
    result.ask_cursor_shape = !options.linux_console;
    return result;
}

TerminalFacts read_terminal_facts(int fd) {
    TerminalFacts facts;
    facts.term = environment_value("TERM");
    facts.utf8_locale = locale_is_utf8();
    // An empty TERM skips the terminfo lookup.
    facts.known = !facts.term.empty() && terminfo_known(fd);
    if (!facts.known) {
        return facts;
    }
    facts.back_colour_erase = terminfo_flag(fd, "bce");
    // Only its presence counts, since the renderer builds the ECH sequence itself.
    facts.erase_characters = terminfo_string(fd, "ech").has_value();
    facts.cursor_addressing = terminfo_string(fd, "cup").has_value();
    facts.keypad_on = terminfo_string(fd, "smkx").value_or("");
    facts.keypad_off = terminfo_string(fd, "rmkx").value_or("");
    return facts;
}

// Style 4 gives ESC [ 4 q with a space before the q, which DECSCUSR requires.
std::string cursor_shape_reset_for(int style) { return "\x1b[" + std::to_string(style) + " q"; }

}  // namespace platform
