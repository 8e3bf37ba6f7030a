/*
 * Repeats read and write until they succeed or fail for good: an interrupted call is retried at
 * once, a transient error only after poll has waited, with no time limit, for the descriptor.
 */
#include "platform/fd_stream.h"

#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// A descriptor someone made non-blocking: wait until it is ready.
bool waited_for(int fd, short events) {
    pollfd ready{fd, events, 0};
    // An interrupted poll counts as waited: the caller just retries and polls again if need be.
    return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

ReadResult read_block(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) {
            // For a nonzero size, 0 bytes without an error means end of input.
            return ReadResult{static_cast<std::size_t>(got), {}};
        }
        const SystemError error = last_error();
        if (error.number == EINTR || (is_transient(error) && waited_for(fd, POLLIN))) {
            continue;
        }
        return ReadResult{0, error};
    }
}

SystemError write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        // A zero count makes no progress, so retrying could loop forever.
        if (written == 0) {
            return SystemError{EIO};
        }
        const SystemError error = last_error();
        if (error.number == EINTR || (is_transient(error) && waited_for(fd, POLLOUT))) {
            continue;
        }
        return error;
    }
    return {};
}

}  // namespace platform
