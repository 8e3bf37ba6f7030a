#pragma once
// Key events as line input sees them: a character code 1 to 255, or a key
// without a character.

#include <cstdint>
#include <optional>

#include "platform/system_error.h"

namespace platform {

enum class KeyName : std::uint8_t {
    character,  // `code` holds the character code, 1 to 255
    left,
    right,
    up,
    down,
    home,
    end,
    insert,
    delete_key,
    page_up,
    page_down,
    ctrl_left,
    ctrl_right,
    ctrl_home,
    ctrl_end,
    ctrl_page_down,
    ctrl_break,
    function,  // F1 to F12; `code` holds the number 1 to 12
    other,     // any other key without a character (Shift+Tab, Alt combinations, ...)
    suspend,   // the terminal's suspend key (VSUSP) while it is to stop the program
};

struct Key {
    KeyName name = KeyName::character;
    std::uint8_t code = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr Key character_key(std::uint8_t code) { return Key{KeyName::character, code}; }

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // True when a key can be read without waiting.
    virtual bool key_waiting() = 0;
    // Waits for the next key. An empty result means the input has ended
    // (end of file, or the terminal went away); it stays ended.
    virtual std::optional<Key> read_key() = 0;
    // Throws away every key typed so far.
    virtual void discard_waiting() = 0;
    // Once the input has ended: why the read failed, or no error when the
    // input simply came to its end.
    virtual SystemError read_error() const { return {}; }
};

}  // namespace platform
