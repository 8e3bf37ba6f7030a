/*
 * Detects the stream kinds once and restores the terminal before ending the process.
 */
#include "platform/session.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/signal_state.h"

namespace platform {

StreamKinds detect_stream_kinds() {
    static const StreamKinds kinds{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
    return kinds;
}

void Session::End::end(int status) {
    session_.restore();
    std::exit(status);
}

void Session::End::end_by_broken_pipe() {
    session_.restore();
    // Qualified to reach the free function; unqualified, this member would call itself.
    platform::end_by_broken_pipe();
}

}  // namespace platform
