#pragma once
// Keyboards over file descriptors: the terminal in raw mode, and standard
// input when it is a file or a pipe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace platform {

// A terminal keyboard whose wait for a key can also be cut short on
// purpose: by a byte written to its wake descriptor (a resize, a continue
// after a stop), so that the display can be repainted before it waits again.
class TerminalKeyboard : public Keyboard {
public:
    // As read_key, but returns early with no key and `woken` set once the
    // wake descriptor is readable; what was written to it is drained.
    virtual std::optional<Key> wait_key(bool& woken) = 0;
};

// A terminal already in raw mode (no echo, no signals, no CR to LF
// translation, VMIN 1). Keys are decoded with `settings` (see KeyDecoder),
// the built-in sequences and the terminal's terminfo key strings; the
// bytes of one read arrive together, timed by the monotonic clock.
// `wake_fd` is the reading end of a non-blocking pipe, or -1 for none;
// read_key itself drains a wake and goes on waiting. When the terminal goes
// away or a read fails, read_key yields nothing from then on.
std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd);

// The same with the extra sequences given instead of terminfo's; when the
// terminal reports its cursor style (see KeyDecoder), on_cursor_style runs
// with it.
std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd,
                                                         const std::vector<KeySequence>& extra_sequences,
                                                         std::function<void(int)> on_cursor_style = {});

// The key strings terminfo has for the terminal on fd (empty when TERM is
// unknown).
std::vector<KeySequence> terminfo_key_sequences(int fd);

// A file or a pipe: each byte is one key press with that character code;
// byte 0 is KeyName::other. A line feed that does not directly follow a
// carriage return is delivered as 13, so CR, LF and CR LF each end one
// line; a line feed after a carriage return is delivered as 10. Read in
// large blocks; key_waiting never blocks. A failed read (standard input a
// directory, say) ends the input with read_error set.
std::unique_ptr<Keyboard> make_stream_keyboard(int fd);

}  // namespace platform
