#include "platform/fd_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

void write_all(int fd, const char* bytes, std::size_t length) {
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
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor someone made non-blocking: wait until it drains.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        return;
    }
}

FdStream::FdStream(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity > 0 ? capacity : 1) {}

FdStream::~FdStream() { flush(); }

void FdStream::write(std::string_view bytes) {
    if (size_ + bytes.size() > capacity_) {
        flush();
    }
    if (bytes.size() >= capacity_) {
        write_all(fd_, bytes);
        return;
    }
    if (!buffer_) {
        buffer_.reset(new char[capacity_]);  // not zeroed: only written parts are read
    }
    std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void FdStream::flush() {
    if (size_ > 0) {
        write_all(fd_, buffer_.get(), size_);
        size_ = 0;
    }
}

}  // namespace platform
