#pragma once
// A terminal that cannot place the cursor (TERM=dumb, an editor's shell
// buffer, a serial console, a screen reader): the program runs line by line
// as with redirected streams. The terminal's settings are left alone, so its
// own echo, line editing and Ctrl+C work as the user knows them.

#include <memory>
#include <string>
#include <string_view>

#include "platform/fd_stream.h"
#include "platform/session.h"
#include "platform/stream.h"

namespace platform {

// Code page 437 text to a terminal: each code as UTF-8 or as its ASCII
// stand-in. Bell, backspace, tab, line feed and carriage return stay as they
// are; no other control code (ESC above all) ever reaches the terminal.
class Cp437TerminalStream final : public Stream {
public:
    Cp437TerminalStream(Stream& inner, bool utf8) : inner_(inner), utf8_(utf8) {}
    void write(std::string_view bytes) override;
    void flush() override { inner_.flush(); }

private:
    Stream& inner_;
    bool utf8_;
    std::string converted_;
};

// For standard streams of which one is a terminal that cannot place the
// cursor, read from `input_fd` and written to `output_fd` (-1 for one closed
// at start, which fails as in batch). A failed write of the output goes to
// on_failure.
std::unique_ptr<Session> open_line_session(StreamKinds kinds, int input_fd, int output_fd,
                                           FdStream::FailureHandler on_failure);

}  // namespace platform
