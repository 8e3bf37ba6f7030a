#pragma once
// Keyboards over file descriptors: the terminal in raw mode, and standard
// input when it is a file or a pipe.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace platform {

// A terminal already in raw mode (no echo, no signals, no CR to LF
// translation, VMIN 1). Keys are decoded with the built-in sequences and
// the terminal's terminfo key strings. When a wait is cut short by a signal
// (a window resize, say), on_interrupted runs and the wait goes on. When
// the terminal goes away (end of file, an error), read_key yields nothing
// from then on.
std::unique_ptr<Keyboard> make_terminal_keyboard(int fd, std::uint8_t erase_character,
                                                 std::function<void()> on_interrupted);

// The same with the extra sequences given instead of terminfo's; when the
// terminal reports its cursor style (see KeyDecoder), on_cursor_style runs
// with it.
std::unique_ptr<Keyboard> make_terminal_keyboard(int fd, std::uint8_t erase_character,
                                                 std::function<void()> on_interrupted,
                                                 const std::vector<KeySequence>& extra_sequences,
                                                 std::function<void(int)> on_cursor_style = {});

// The key strings terminfo has for the terminal on fd (empty when TERM is
// unknown).
std::vector<KeySequence> terminfo_key_sequences(int fd);

// A file or a pipe: each byte is one key press with that character code;
// byte 0 is KeyName::other. A line feed that does not directly follow a
// carriage return is delivered as 13, so CR, LF and CR LF each end one
// line; a line feed after a carriage return is delivered as 10. Read in
// large blocks; key_waiting never blocks.
std::unique_ptr<Keyboard> make_stream_keyboard(int fd);

}  // namespace platform
