#pragma once
// Standard output (or any descriptor) as a buffered byte stream: bytes are
// collected in a large buffer and handed to the operating system in big
// blocks, never one call per character. Also the plain whole reads and
// writes that the stream and the command line are built on.

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/stream.h"

namespace platform {

// Reads what the descriptor has, at most `size` bytes, going on after an
// interrupted read and waiting where it was made non-blocking. Returns 0
// with `count` set (0 at the end of the input), or the errno of the read.
int read_block(int fd, char* buffer, std::size_t size, std::size_t& count);

// Writes all of `bytes`, going on after interrupted and partial writes.
// Returns 0, or the errno of the write that failed; the rest is then
// dropped. Async-signal-safe.
int write_all(int fd, const char* bytes, std::size_t length);
inline int write_all(int fd, std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); }

// Capacity 0: every write goes straight to the descriptor, for a writer
// that already hands on whole blocks (the console's output buffer).
inline constexpr std::size_t unbuffered = 0;

class FdStream final : public Stream {
public:
    static constexpr std::size_t default_capacity = 256 * 1024;

    explicit FdStream(int fd, std::size_t capacity = default_capacity);
    ~FdStream() override;
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    void write(std::string_view bytes) override;
    void flush() override;

    // Called with the errno when a write fails; without a handler the rest
    // is dropped.
    using FailureHandler = void (*)(int error);
    void set_failure_handler(FailureHandler handler) { on_failure_ = handler; }

    int fd() const { return fd_; }

private:
    int fd_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::unique_ptr<char[]> buffer_;  // allocated at the first write
    FailureHandler on_failure_ = nullptr;

    void write_through(const char* bytes, std::size_t length);
};

}  // namespace platform
