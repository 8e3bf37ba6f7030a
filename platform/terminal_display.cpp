#include "platform/terminal_display.h"

#include "platform/fd_stream.h"

namespace platform {

TerminalDisplay::TerminalDisplay(int fd, const TerminalOptions& options)
    : fd_(fd), renderer_(options) {
    buffer_.reserve(8 * 1024);
}

void TerminalDisplay::present(const Frame& frame) {
    if (frame.cells == nullptr) {
        return;
    }
    last_cells_ = *frame.cells;
    last_frame_ = frame;
    last_frame_.cells = &last_cells_;
    presented_ = true;
    buffer_.clear();
    renderer_.render(last_frame_, buffer_);
    write_buffer();
}

void TerminalDisplay::write_buffer() {
    if (before_write_) {
        before_write_();
    }
    write_all(fd_, buffer_);
}

void TerminalDisplay::bell() { write_all(fd_, "\a", 1); }

void TerminalDisplay::repaint() {
    renderer_.repaint_all();
    if (presented_) {
        buffer_.clear();
        renderer_.render(last_frame_, buffer_);
        write_buffer();
    }
}

}  // namespace platform
