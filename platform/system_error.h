#pragma once
// What a call into the system came to, as a plain value. Every function of
// the platform layer that can fail returns one: none throws, sets an
// out-parameter, writes to standard error or ends the process on its own.

#include <cerrno>
#include <cstddef>

namespace platform {

// The errno of a call that failed; 0 when it did not.
struct SystemError {
    int number = 0;
    constexpr explicit operator bool() const { return number != 0; }
    friend constexpr bool operator==(const SystemError&, const SystemError&) = default;
};

// errno as a failed call left it.
inline SystemError last_error() { return SystemError{errno}; }

// A signal came first (EINTR), or a descriptor that never blocks had
// nothing (EAGAIN): worth trying again.
constexpr bool is_transient(SystemError error) {
    return error.number == EINTR || error.number == EAGAIN || error.number == EWOULDBLOCK;
}

// What a read gave: so many bytes (none at the end of the input), or why
// it failed.
struct ReadResult {
    std::size_t count = 0;
    SystemError error;
};

// A system call tried again for as long as a signal interrupts it.
template <typename Call>
auto retried(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

}  // namespace platform
