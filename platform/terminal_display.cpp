#include "platform/terminal_display.h"

#include "platform/fd_stream.h"

namespace platform {

TerminalDisplay::TerminalDisplay(int fd, const TerminalOptions& options) : fd_(fd), renderer_(options) {
    buffer_.reserve(8 * 1024);
}

// A terminal that takes no more output has gone away: the keyboard sees
// that as the end of its input, which ends the run.
void TerminalDisplay::present(const Frame& frame) {
    render(frame);
    (void)write();
}

bool TerminalDisplay::render(const Frame& frame) {
    buffer_.clear();
    if (frame.cells == nullptr) {
        return false;
    }
    last_frame_ = frame;
    presented_ = true;
    return renderer_.render(last_frame_, buffer_);
}

SystemError TerminalDisplay::write() {
    const SystemError error = write_all(fd_, buffer_);
    buffer_.clear();
    return error;
}

void TerminalDisplay::bell() { (void)write_all(fd_, "\a", 1); }

bool TerminalDisplay::bring_hidden_cursor_into_view(bool& restore_changed) {
    buffer_.clear();
    if (!presented_ || !renderer_.bring_hidden_cursor_into_view(last_frame_)) {
        return false;
    }
    restore_changed = renderer_.render(last_frame_, buffer_);
    return true;
}

bool TerminalDisplay::render_again() {
    renderer_.repaint_all();
    buffer_.clear();
    return presented_ && renderer_.render(last_frame_, buffer_);
}

}  // namespace platform
