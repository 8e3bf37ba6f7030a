#pragma once
// What one wait at the terminal came to: the one event type of the
// terminal's keyboard and of the session that acts on it.

#include <cstdint>

#include "platform/keyboard.h"

namespace platform {

struct TerminalEvent {
    enum class Kind : std::uint8_t {
        key,           // `key` was typed (the suspend key among them)
        woken,         // the keyboard's own wait was cut short by a byte down the wake descriptor,
                       // drained, or by the idle wake time: the session looks at the signal news
        resized,       // the window changed size
        continued,     // after a stop: the terminal is ours again, and what it shows is not
        cursor_style,  // the terminal reported the user's cursor style, `cursor_style`
        ended,         // the input has ended, or the terminal is left in the background for good
    };
    Kind kind = Kind::key;
    Key key{};
    int cursor_style = 0;
};

}  // namespace platform
