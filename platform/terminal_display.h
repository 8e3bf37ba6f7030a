#pragma once
// The display on a terminal: each present renders the frame and hands the
// bytes to the terminal in one write.

#include <string>
#include <string_view>
#include <utility>

#include "platform/display.h"
#include "platform/system_error.h"
#include "platform/terminal_renderer.h"

namespace platform {

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(int fd, const TerminalOptions& options);

    void present(const Frame& frame) override;
    void bell() override;

    // The two halves of present, for a caller that acts between them: the
    // frame's bytes made (true when they change the restore sequence), and
    // then written.
    bool render(const Frame& frame);
    SystemError write();
    // The last frame made again, every cell painted (after a resize, or after
    // the terminal was used by someone else); nothing before the first
    // frame. Its cells are read again where they are: the model's, which
    // live for the whole run and are shown at every wait for a key, where
    // this is called.
    bool render_again();
    // The last frame made again with the window moved to the hidden
    // cursor's row (see TerminalRenderer::bring_hidden_cursor_into_view);
    // false when it needs no move, and nothing is made.
    bool bring_hidden_cursor_into_view(bool& restore_changed);

    // After a resize: the next render clears the terminal and paints all.
    void set_size(int rows, int columns) { renderer_.resize(rows, columns); }
    int rows() const { return renderer_.rows(); }
    int columns() const { return renderer_.columns(); }
    // The terminal shows something else now: the next render paints all.
    void repaint_all() { renderer_.repaint_all(); }

    std::string restore_sequence() const { return renderer_.restore_sequence(); }
    void set_cursor_shape_reset(std::string reset) { renderer_.set_cursor_shape_reset(std::move(reset)); }
    bool restores_cursor_shape() const { return renderer_.restores_cursor_shape(); }
    std::string_view cursor_shape_reset() const { return renderer_.cursor_shape_reset(); }
    int fd() const { return fd_; }

private:
    int fd_;
    TerminalRenderer renderer_;
    std::string buffer_;
    Frame last_frame_{};
    bool presented_ = false;
};

}  // namespace platform
