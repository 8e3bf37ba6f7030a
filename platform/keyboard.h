#pragma once
// Key events as line input sees them: a character code 1 to 255, or a key
// without a character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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
    // Takes, without waiting, up to `most` of the keys that are characters
    // 32 to 255, stopping at any other key; their codes go to `codes`.
    // Yields the count taken: none where keys only come one at a time.
    virtual std::size_t read_characters(std::uint8_t* codes, std::size_t most) {
        (void)codes;
        (void)most;
        return 0;
    }
    // Takes, without waiting, the next line of the input when it is already
    // read whole: at most `most` characters 32 to 255 and its line end,
    // which is taken too. Yields the characters without the line end; takes
    // nothing and yields nothing when the next keys are not such a line, or
    // where keys only come one at a time. The view lasts until the next
    // read of a key.
    virtual std::optional<std::string_view> take_plain_line(std::size_t most) {
        (void)most;
        return std::nullopt;
    }
};

}  // namespace platform
