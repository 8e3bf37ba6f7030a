#include "platform/terminal_capabilities.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminal_sequences.h"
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the padding $<...> at the front of `text`, or 0 for none.
std::size_t padding_length(std::string_view text) {
    if (!text.starts_with("$<")) {
        return 0;
    }
    std::size_t at = 2;
    const std::size_t digits_from = at;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    if (at == digits_from) {
        return 0;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) {
            ++at;
        }
    }
    while (at < text.size() && (text[at] == '*' || text[at] == '/')) {
        ++at;
    }
    return at < text.size() && text[at] == '>' ? at + 1 : 0;
}

// Whether the inner terminal is tmux or GNU screen, which give no answer to
// the cursor-shape question.
bool inside_multiplexer(std::string_view term, bool multiplexer_environment) {
    return multiplexer_environment || term.starts_with("tmux") || term.starts_with("screen");
}

// Keypad mode is turned on only where it can be undone, by a string of its
// own that the restore holds.
bool keypad_usable(const TerminalFacts& facts) {
    return !facts.keypad_off.empty() && facts.keypad_off != facts.keypad_on &&
           facts.keypad_on.size() <= max_keypad_string && facts.keypad_off.size() <= max_keypad_string;
}

}  // namespace

std::string without_padding(std::string_view capability) {
    std::string sent;
    for (std::size_t at = 0; at < capability.size();) {
        const std::size_t padding = padding_length(capability.substr(at));
        if (padding > 0) {
            at += padding;
        } else {
            sent += capability[at++];
        }
    }
    return sent;
}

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
        return result;
    }
    if (!facts.cursor_addressing) {
        result.line_mode = true;
        return result;
    }
    options.back_colour_erase = facts.back_colour_erase;
    options.erase_characters = facts.erase_characters;
    if (keypad_usable(facts)) {
        options.keypad_on = facts.keypad_on;
        options.keypad_off = facts.keypad_off;
    }
    // The Linux console has no DECRQSS and would show the query's text;
    // tmux and GNU screen never answer, and a wait for the answer would
    // hold up the end.
    result.ask_cursor_shape = !options.linux_console && !inside_multiplexer(facts.term, facts.multiplexer);
    return result;
}

TerminalFacts read_terminal_facts(int fd) {
    TerminalFacts facts;
    facts.term = environment_value("TERM");
    facts.utf8_locale = locale_is_utf8();
    facts.multiplexer = !environment_value("TMUX").empty() || !environment_value("STY").empty();
    facts.known = !facts.term.empty() && terminfo_known(fd);
    if (!facts.known) {
        return facts;
    }
    facts.back_colour_erase = terminfo_flag(fd, "bce");
    facts.erase_characters = terminfo_string(fd, "ech").has_value();
    facts.cursor_addressing = terminfo_string(fd, "cup").has_value();
    facts.keypad_on = without_padding(terminfo_string(fd, "smkx").value_or(""));
    facts.keypad_off = without_padding(terminfo_string(fd, "rmkx").value_or(""));
    return facts;
}

std::string cursor_shape_reset_for(int style) {
    return std::string(sequences::csi) + std::to_string(style) + std::string(sequences::cursor_style_final);
}

}  // namespace platform
