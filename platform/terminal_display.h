#pragma once
// The display on a terminal: each present renders the frame and hands the
// bytes to the terminal in one write.

#include <functional>
#include <string>
#include <utility>

#include "platform/display.h"
#include "platform/terminal_renderer.h"

namespace platform {

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(int fd, const TerminalOptions& options);

    void present(const Frame& frame) override;
    void bell() override;

    // After a resize: the next present clears the terminal and paints all.
    void set_size(int rows, int columns) { renderer_.resize(rows, columns); }
    // Paints the last frame again as it stands (after a resize, or after
    // the terminal was used by someone else).
    void repaint();

    std::string restore_sequence() const { return renderer_.restore_sequence(); }
    void set_cursor_shape_reset(std::string reset) { renderer_.set_cursor_shape_reset(std::move(reset)); }
    // Runs after each frame is rendered and before its bytes are written, so
    // that whoever keeps the restore sequence ready never lags behind the
    // terminal.
    void set_before_write(std::function<void()> hook) { before_write_ = std::move(hook); }
    int fd() const { return fd_; }

private:
    int fd_;
    TerminalRenderer renderer_;
    std::string buffer_;
    CellGrid last_cells_{};
    Frame last_frame_{};
    bool presented_ = false;
    std::function<void()> before_write_;

    void write_buffer();
};

}  // namespace platform
