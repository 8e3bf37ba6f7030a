#include "platform/session_terminal.h"

#include <sys/ioctl.h>

#include <utility>

#include "platform/terminal_capabilities.h"

namespace platform {

std::pair<int, int> terminal_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return {screen_rows, screen_columns};
}

SessionTerminal::SessionTerminal(int display_fd, const TerminalOptions& options,
                                 std::unique_ptr<TerminalKeyboard> keys, SignalSide& signals)
    : display_(display_fd, options), keys_(std::move(keys)), signals_(signals),
      asks_question_(!options.first_paint_query.empty()) {}

// News that came before a paint makes the paint whole. News that landed
// while its bytes went out (a stop and a continue: part of them went to the
// shell's screen) is followed by the last frame painted again whole.
void SessionTerminal::present(const Frame& frame) {
    if (!act_on_news(NewsPaint::by_the_next_render)) {
        return;
    }
    show(display_.render(frame));
    act_on_news(NewsPaint::at_once);
}

void SessionTerminal::bell() {
    if (act_on_news(NewsPaint::at_once)) {
        display_.bell();
    }
}

// Left in the background for good, not even the waiting keys are touched.
bool SessionTerminal::key_waiting() { return keys_ && !left_in_background_ && keys_->key_waiting(); }

// The one caller of the wait, which decides what each event means: a key
// for the console, the suspend key a stop, a resize or a continue a repaint.
std::optional<Key> SessionTerminal::read_key() {
    before_wait_for_key();
    for (;;) {
        const TerminalEvent event = wait_event();
        switch (event.kind) {
            case TerminalEvent::Kind::key:
                if (event.key.name != KeyName::suspend) {
                    return event.key;
                }
                // Given back and stopped here; the continue is news.
                signals_.suspend_job();
                break;
            case TerminalEvent::Kind::ended:
                return std::nullopt;
            case TerminalEvent::Kind::resized:
            case TerminalEvent::Kind::continued:
                repaint(event);
                before_wait_for_key();
                break;
            case TerminalEvent::Kind::cursor_style:
                learn_cursor_style(event.cursor_style);
                break;
            case TerminalEvent::Kind::woken:
                break;  // wait_event reads the news itself
        }
    }
}

void SessionTerminal::discard_waiting() {
    if (keys_ && !left_in_background_) {
        keys_->discard_waiting();
    }
}

SystemError SessionTerminal::read_error() const {
    if (left_in_background_ || !keys_) {
        return left_in_background_;
    }
    return keys_->read_error();
}

// The one reader of the signal news. The foreground is looked at first: a
// terminal held from the background is given back, and taken again only in
// the foreground; ended when that cannot happen.
std::optional<TerminalEvent> SessionTerminal::take_news() {
    if (const SystemError error = signals_.take_terminal_back()) {
        left_in_background_ = error;
        return TerminalEvent{TerminalEvent::Kind::ended};
    }
    const SignalNews news = signals_.take_signal_news();
    if (news.continued) {
        return TerminalEvent{TerminalEvent::Kind::continued};
    }
    if (news.window_changed) {
        return TerminalEvent{TerminalEvent::Kind::resized};
    }
    return std::nullopt;
}

// The keyboard's wait, woken for news as well as for keys; the idle wake
// brings it here too, so that a lost foreground is seen while nothing is
// typed.
TerminalEvent SessionTerminal::wait_event() {
    for (;;) {
        if (const std::optional<TerminalEvent> news = take_news()) {
            return *news;
        }
        if (!keys_) {
            return TerminalEvent{TerminalEvent::Kind::ended};
        }
        const TerminalEvent event = keys_->wait_event();
        if (event.kind != TerminalEvent::Kind::woken) {
            return event;
        }
    }
}

// The next render paints everything. A continue reads the size again as
// well: no SIGWINCH reaches a job stopped in the background, so the window
// may have changed unseen.
void SessionTerminal::follow(const TerminalEvent& news) {
    const auto [rows, columns] = terminal_size(display_.fd());
    if (news.kind == TerminalEvent::Kind::resized || rows != display_.rows() || columns != display_.columns()) {
        display_.set_size(rows, columns);
    }
    display_.repaint_all();
    publish_restore();
}

// Before a paint the news is followed by the paint itself; anywhere else
// the last frame is painted again at once. False when the terminal is left
// in the background.
bool SessionTerminal::act_on_news(NewsPaint paint) {
    while (const std::optional<TerminalEvent> news = take_news()) {
        if (news->kind == TerminalEvent::Kind::ended) {
            return false;
        }
        if (paint == NewsPaint::by_the_next_render) {
            follow(*news);
        } else {
            repaint(*news);
        }
    }
    return true;
}

void SessionTerminal::repaint(const TerminalEvent& news) {
    follow(news);
    show(display_.render_again());
}

// A wait for a key with the cursor hidden (the key pause) shows the row
// that asks for the key, on a window of a few rows too.
void SessionTerminal::before_wait_for_key() {
    bool restore_changed = false;
    if (act_on_news(NewsPaint::at_once) && display_.bring_hidden_cursor_into_view(restore_changed)) {
        show(restore_changed);
    }
}

// The terminal reported the user's cursor style: the end puts it back.
void SessionTerminal::learn_cursor_style(int style) {
    signals_.note_question_answered();
    display_.set_cursor_shape_reset(cursor_shape_reset_for(style));
    publish_restore();
}

void SessionTerminal::publish_restore() {
    signals_.publish_restore(display_.restore_sequence(),
                             display_.restores_cursor_shape() ? display_.cursor_shape_reset() : std::string_view{});
}

// The restore goes out before the bytes it undoes, so that a signal that
// lands as they are written finds it. The first paint carries the question
// (the user's cursor shape).
void SessionTerminal::show(bool restore_changed) {
    if (restore_changed) {
        if (asks_question_) {
            asks_question_ = false;
            signals_.note_question_asked();
        }
        publish_restore();
    }
    // A terminal that takes no more output has gone away: the keyboard sees
    // that as the end of its input, which ends the run.
    (void)display_.write();
}

}  // namespace platform
