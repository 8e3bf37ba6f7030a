#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line_session.h"
#include "platform/session.h"
#include "platform/signal_state.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_session.h"

namespace platform {

namespace {

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) >= 0 || errno != EBADF; }

// A standard descriptor closed at start is held by /dev/null, so that no
// descriptor opened later takes its number; reads and writes meant for it
// still fail (through -1) as on a closed one.
StandardDescriptors hold_closed_descriptors() {
    StandardDescriptors usable;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (descriptor_open(fd)) {
            continue;
        }
        int null = retried([] { return ::open("/dev/null", O_RDWR); });
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
        if (fd == STDIN_FILENO) {
            usable.input = -1;
        } else if (fd == STDOUT_FILENO) {
            usable.output = -1;
        }
    }
    return usable;
}

}  // namespace

OpenedSession open_session() {
    const StandardDescriptors descriptors = hold_closed_descriptors();
    note_dispositions_at_start();
    const StreamKinds kinds = detect_stream_kinds();
    // Without a terminal there is nothing to give back: every signal keeps
    // its default action, which already tells the parent the true cause.
    if (!kinds.stdin_is_console && !kinds.stdout_is_console) {
        return open_line_session(kinds, descriptors);
    }
    const TerminalCapabilities capabilities =
        terminal_capabilities(kinds.stdout_is_console ? STDOUT_FILENO : STDIN_FILENO);
    if (capabilities.line_mode) {
        return open_line_session(kinds, descriptors);
    }
    return open_terminal_session(kinds, descriptors, capabilities);
}

}  // namespace platform
