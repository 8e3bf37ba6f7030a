#include "platform/fd_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

// A descriptor someone made non-blocking: wait until it is ready.
bool waited_for(int fd, short events) {
    pollfd ready{fd, events, 0};
    return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

int read_block(int fd, char* buffer, std::size_t size, std::size_t& count) {
    count = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) {
            count = static_cast<std::size_t>(got);
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waited_for(fd, POLLIN)) {
            continue;
        }
        return errno;
    }
}

int write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited_for(fd, POLLOUT)) {
            continue;
        }
        return written < 0 ? errno : EIO;
    }
    return 0;
}

FdStream::FdStream(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {}

FdStream::~FdStream() { flush(); }

void FdStream::write(std::string_view bytes) {
    if (size_ + bytes.size() > capacity_) {
        flush();
    }
    if (!buffer_ && bytes.size() < capacity_) {
        // Not zeroed: only written parts are read. Without storage for it
        // the bytes go straight through, so that an "Out of memory" report
        // still reaches the stream.
        buffer_.reset(new (std::nothrow) char[capacity_]);
    }
    if (bytes.size() >= capacity_ || !buffer_) {
        write_through(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void FdStream::flush() {
    if (size_ > 0) {
        const std::size_t size = size_;
        size_ = 0;
        write_through(buffer_.get(), size);
    }
}

void FdStream::write_through(const char* bytes, std::size_t length) {
    const int error = write_all(fd_, bytes, length);
    if (error != 0 && on_failure_ != nullptr) {
        on_failure_(error);
    }
}

}  // namespace platform
