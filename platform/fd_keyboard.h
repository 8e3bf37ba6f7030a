#pragma once
// Keyboards over file descriptors: the terminal in raw mode, and standard
// input when it is a file or a pipe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/line_source.h"
#include "platform/terminal_event.h"

namespace platform {

// A terminal keyboard that also tells its caller what else happened while
// it waited for a key, so that one place can act on each of those.
class TerminalKeyboard : public Keyboard {
public:
    // Waits for the next event: a key, woken, a cursor style or the end.
    // Once the input has ended it stays ended.
    virtual TerminalEvent wait_event() = 0;
};

// A terminal already in raw mode (no echo, no signals, no CR to LF
// translation, VMIN 1). Keys are decoded with `settings` (see KeyDecoder),
// the built-in sequences and `extra_sequences`; the bytes of one read
// arrive together, timed by the monotonic clock. `wake_fd` is the reading
// end of a non-blocking pipe, or -1 for none. read_key yields the keys
// alone: it drains a wake and goes on waiting, and passes over a reported
// cursor style. When the terminal goes away or a read fails, read_key
// yields nothing from then on. `idle_wake_ms` (not -1): a wait with nothing
// held is woken after so long, so that the caller can look at the terminal.
std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd,
                                                         const std::vector<KeySequence>& extra_sequences,
                                                         int idle_wake_ms = -1);

// The key strings terminfo has for the terminal on fd (empty when TERM is
// unknown).
std::vector<KeySequence> terminfo_key_sequences(int fd);

// A file or a pipe: each byte is one key press with that character code;
// byte 0 is KeyName::other. A line feed that does not directly follow a
// carriage return is delivered as 13, so CR, LF and CR LF each end one
// line; a line feed after a carriage return is delivered as 10. Read in
// large blocks; key_waiting never blocks. A failed read (standard input a
// directory, say) ends the input with read_error set. Its keys are also a
// line source, for the batch path.
class StreamKeyboard : public Keyboard, public LineSource {};

// The most one read of a StreamKeyboard takes; a pipe it reads is made to
// hold as much where the system allows it.
inline constexpr std::size_t stream_block_size = std::size_t{1024} * 1024;

std::unique_ptr<StreamKeyboard> make_stream_keyboard(int fd);

}  // namespace platform
