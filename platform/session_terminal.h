#pragma once
// The terminal of a terminal session as the console sees it: one display
// and one keyboard over one wait. Whatever else happens meanwhile (a
// resize, a stop and a continue, a lost foreground, the cursor-shape
// answer) is read in one place and acted on here: the console never hears
// of it, and the frame it last presented is painted again when need be.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/display.h"
#include "platform/fd_keyboard.h"
#include "platform/keyboard.h"
#include "platform/signal_side.h"
#include "platform/system_error.h"
#include "platform/terminal_display.h"
#include "platform/terminal_event.h"

namespace platform {

// The rows and columns of the terminal on `fd`; the model's where it cannot tell.
std::pair<int, int> terminal_size(int fd);

class SessionTerminal final : public Display, public Keyboard {
public:
    // The screen on `display_fd`, drawn with `options`; keys from `keys`,
    // or none where they come from a file or a pipe: then only the display
    // is used.
    SessionTerminal(int display_fd, const TerminalOptions& options, std::unique_ptr<TerminalKeyboard> keys,
                    SignalSide& signals);

    // Left in the background for good, the program draws nothing and reads
    // nothing: the terminal is the shell's.
    void present(const Frame& frame) override;
    void bell() override;

    bool key_waiting() override;
    std::optional<Key> read_key() override;
    void discard_waiting() override;
    SystemError read_error() const override;

private:
    std::optional<TerminalEvent> take_news();
    TerminalEvent wait_event();
    enum class NewsPaint : std::uint8_t { by_the_next_render, at_once };
    void follow(const TerminalEvent& news);
    bool act_on_news(NewsPaint paint);
    void repaint(const TerminalEvent& news);
    void before_wait_for_key();
    void learn_cursor_style(int style);
    void publish_restore();
    void show(bool restore_changed);

    TerminalDisplay display_;
    std::unique_ptr<TerminalKeyboard> keys_;
    SignalSide& signals_;
    bool asks_question_;
    SystemError left_in_background_;
};

}  // namespace platform
