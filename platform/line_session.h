#pragma once
// Standard streams with no terminal that places the cursor: batch (both
// redirected), or a terminal that cannot place the cursor (TERM=dumb, an
// editor's shell buffer, a serial console, a screen reader), on which the
// program runs line by line as with redirected streams. The terminal's
// settings are left alone, so its own echo, line editing and Ctrl+C work
// as the user knows them, and there is nothing to give back.

#include <memory>
#include <string>
#include <string_view>

#include "platform/session.h"
#include "platform/stream.h"

namespace platform {

// Code page 437 text to a terminal: each code as UTF-8 or as its ASCII
// stand-in. Bell, backspace, tab, line feed and carriage return stay as they
// are; no other control code (ESC above all) ever reaches the terminal.
class Cp437TerminalStream final : public Stream {
public:
    Cp437TerminalStream(Stream& inner, bool utf8) : inner_(inner), utf8_(utf8) {}
    SystemError write(std::string_view bytes) override;

private:
    Stream& inner_;
    bool utf8_;
    std::string converted_;
};

// Read from the input descriptor and written to the output one. The
// console uses both streams as redirected ones; a terminal on standard
// output gets code page 437 through Cp437TerminalStream.
OpenedSession open_line_session(StreamKinds kinds, StandardDescriptors descriptors);

}  // namespace platform
