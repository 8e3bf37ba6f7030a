#pragma once
// A descriptor as a byte stream, and the plain whole reads and writes that
// it and the command line are built on. Nothing is buffered here: the
// console collects its output into large blocks itself.

#include <cstddef>
#include <string_view>

#include "platform/stream.h"
#include "platform/system_error.h"

namespace platform {

// Reads what the descriptor has, at most `size` bytes, going on after an
// interrupted read and waiting where it was made non-blocking.
ReadResult read_block(int fd, char* buffer, std::size_t size);

// Writes all of `bytes`, going on after interrupted and partial writes.
// When a write fails the rest is dropped. Async-signal-safe.
SystemError write_all(int fd, const char* bytes, std::size_t length);
inline SystemError write_all(int fd, std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); }

class FdStream final : public Stream {
public:
    explicit FdStream(int fd) : fd_(fd) {}
    SystemError write(std::string_view bytes) override { return write_all(fd_, bytes); }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace platform
