#include "platform/terminal_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/fd_keyboard.h"
#include "platform/fd_stream.h"
#include "platform/signal_state.h"
#include "platform/terminal_display.h"

namespace platform {
namespace {

termios raw_settings(termios settings, bool keyboard_is_terminal) {
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (keyboard_is_terminal) {
        // Every key, Ctrl+C, Ctrl+S, Ctrl+Z and Enter included, reaches line input as typed.
        settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    }
    return settings;
}

std::pair<int, int> terminal_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return {screen_rows, screen_columns};
}

bool same_terminal(int fd, int other) {
    struct stat first {};
    struct stat second {};
    return fstat(fd, &first) == 0 && fstat(other, &second) == 0 && first.st_rdev == second.st_rdev;
}

// A descriptor on the terminal `fd` is open on, opened with `flags`.
int open_terminal_again(int fd, int flags) {
    flags |= O_NOCTTY | O_CLOEXEC;
    int again = -1;
    if (const char* name = ttyname(fd)) {
        again = retried([&] { return ::open(name, flags); });
    }
    if (again < 0) {
        again = retried([&] { return ::open("/dev/tty", flags); });
    }
    // /dev/tty is the controlling terminal, which need not be the one `fd`
    // is open on: keys or the screen on another terminal would be wrong.
    if (again >= 0 && !same_terminal(fd, again)) {
        close(again);
        again = -1;
    }
    return again;
}

// The descriptor the screen is shown on when standard output is redirected
// and standard input is the terminal.
int open_display_terminal() {
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) {
        return STDIN_FILENO;
    }
    return open_terminal_again(STDIN_FILENO, O_WRONLY);
}

// With the terminal's own signals off, its suspend key reaches the program
// as a key and stops it as the terminal would. Without job control (SIGTSTP
// ignored at start) or with the key disabled it stays an ordinary character.
std::uint8_t suspend_character(const termios& settings) {
    const cc_t key = settings.c_cc[VSUSP];
    return key != _POSIX_VDISABLE && stops_allowed(SIGTSTP) ? static_cast<std::uint8_t>(key) : 0;
}

// The foreground can be lost without a signal (the subshell that started the
// program ends): a wait for a key looks this often whether it still has it.
constexpr int foreground_check_ms = 250;

// The terminal display, kept up with the terminal's size, with job control
// and with what a way out needs to give the terminal back.
class SessionDisplay final : public Display {
public:
    SessionDisplay(int fd, const TerminalOptions& options)
        : terminal_(fd, options), asks_question_(!options.first_paint_query.empty()) {}

    // Left in the background for good, the program draws nothing: the
    // terminal is the shell's. The keyboard tells the console.
    void present(const Frame& frame) override {
        if (take_terminal_back()) {
            return;
        }
        if (take_signal_news().any()) {
            follow_terminal_size();
        }
        show(terminal_.render(frame));
    }

    void bell() override {
        if (!take_terminal_back()) {
            terminal_.bell();
        }
    }

    // A wait for a key with the cursor hidden (the key pause) shows the row
    // that asks for the key, on a window of a few rows too.
    void before_wait_for_key() {
        bool restore_changed = false;
        if (!take_terminal_back() && terminal_.bring_hidden_cursor_into_view(restore_changed)) {
            show(restore_changed);
        }
    }

    // After a resize or a continue: the size read again and the last frame
    // painted again whole.
    void catch_up() {
        follow_terminal_size();
        show(terminal_.render_again());
        before_wait_for_key();
    }

    // The terminal reported the user's cursor style: the end puts it back.
    void learn_cursor_style(int style) {
        note_question_answered();
        terminal_.set_cursor_shape_reset(cursor_shape_reset_for(style));
        publish_restore();
    }

private:
    void publish_restore() {
        publish_restore_bytes(terminal_.restore_sequence(),
                              terminal_.restores_cursor_shape() ? terminal_.cursor_shape_reset() : std::string_view{});
    }

    void follow_terminal_size() {
        auto [rows, columns] = terminal_size(terminal_.fd());
        terminal_.set_size(rows, columns);
        publish_restore();
    }

    // The restore goes out before the bytes it undoes, so that a signal
    // that lands as they are written finds it. The first paint carries the
    // question (the user's cursor shape).
    void show(bool restore_changed) {
        if (restore_changed) {
            if (asks_question_) {
                asks_question_ = false;
                note_question_asked();
            }
            publish_restore();
        }
        // A terminal that takes no more output has gone away: the keyboard
        // sees that as the end of its input, which ends the run.
        (void)terminal_.write();
    }

    TerminalDisplay terminal_;
    bool asks_question_;
};

// What a wait for a key at the terminal came to, once job control has had
// its say.
struct SessionEvent {
    enum class Kind : std::uint8_t { key, ended, resized, continued, suspend, cursor_shape_reported };
    Kind kind = Kind::key;
    Key key{};
    int cursor_style = 0;
};

// The terminal's keys, and everything else that happens while the program
// waits for one, each handled in one place.
class SessionKeyboard final : public Keyboard {
public:
    SessionKeyboard(std::unique_ptr<TerminalKeyboard> keys, SessionDisplay& display)
        : keys_(std::move(keys)), display_(display) {}

    // Left in the background for good, the terminal is the shell's: not
    // even its waiting keys are touched.
    bool key_waiting() override { return !left_in_background_ && keys_->key_waiting(); }

    std::optional<Key> read_key() override {
        display_.before_wait_for_key();
        for (;;) {
            const SessionEvent event = wait_event();
            switch (event.kind) {
                case SessionEvent::Kind::key:
                    return event.key;
                case SessionEvent::Kind::ended:
                    return std::nullopt;
                case SessionEvent::Kind::suspend:
                    // Given back and stopped here; continued, the screen
                    // is painted again.
                    suspend_job();
                    break;
                case SessionEvent::Kind::resized:
                case SessionEvent::Kind::continued:
                    display_.catch_up();
                    break;
                case SessionEvent::Kind::cursor_shape_reported:
                    display_.learn_cursor_style(event.cursor_style);
                    break;
            }
        }
    }

    void discard_waiting() override {
        if (!left_in_background_) {
            keys_->discard_waiting();
        }
    }
    SystemError read_error() const override { return left_in_background_ ? left_in_background_ : keys_->read_error(); }

private:
    SessionEvent wait_event() {
        for (;;) {
            if (const SystemError error = take_terminal_back()) {
                left_in_background_ = error;
                return SessionEvent{SessionEvent::Kind::ended};
            }
            const SignalNews news = take_signal_news();
            if (news.continued) {
                return SessionEvent{SessionEvent::Kind::continued};
            }
            if (news.window_changed) {
                return SessionEvent{SessionEvent::Kind::resized};
            }
            const TerminalEvent event = keys_->wait_event();
            switch (event.kind) {
                case TerminalEvent::Kind::key:
                    if (event.key.name == KeyName::suspend) {
                        return SessionEvent{SessionEvent::Kind::suspend};
                    }
                    return SessionEvent{SessionEvent::Kind::key, event.key};
                case TerminalEvent::Kind::cursor_style:
                    return SessionEvent{SessionEvent::Kind::cursor_shape_reported, {}, event.cursor_style};
                case TerminalEvent::Kind::ended:
                    return SessionEvent{SessionEvent::Kind::ended};
                case TerminalEvent::Kind::woken:
                    break;  // the news is read above
            }
        }
    }

    std::unique_ptr<TerminalKeyboard> keys_;
    SessionDisplay& display_;
    SystemError left_in_background_;
};

class TerminalSession final : public Session {
public:
    TerminalSession(StreamKinds kinds, StandardDescriptors descriptors)
        : kinds_(kinds), descriptors_(descriptors), output_(descriptors.output) {}

    ~TerminalSession() override {
        release_terminal();
        for (int fd : {owned_fd_, keyboard_fd_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    SystemError open(const TerminalCapabilities& capabilities);

    Display* display() override { return display_.get(); }
    Keyboard& keyboard() override { return *keyboard_; }
    Stream& output() override { return output_; }
    void restore() override { give_back_terminal(); }

private:
    void open_keyboard(const termios& original);

    StreamKinds kinds_;
    StandardDescriptors descriptors_;
    FdStream output_;
    std::unique_ptr<SessionDisplay> display_;
    std::unique_ptr<Keyboard> keyboard_;
    int owned_fd_ = -1;     // opened for the display, closed at the end
    int keyboard_fd_ = -1;  // opened for the keyboard, closed at the end
};

// Everything that can fail is set up before the terminal is taken: the
// signal handlers and their stack, the descriptors, the settings, the
// display, the keyboard (terminfo was read by the caller). Taking it is the
// last step.
SystemError TerminalSession::open(const TerminalCapabilities& capabilities) {
    install_signal_handlers();
    int display_fd = STDOUT_FILENO;
    if (!kinds_.stdout_is_console) {
        display_fd = open_display_terminal();
        if (display_fd < 0) {
            return last_error();
        }
        if (display_fd != STDIN_FILENO) {
            owned_fd_ = display_fd;
        }
    }
    const int settings_fd = kinds_.stdin_is_console ? STDIN_FILENO : display_fd;
    if (const SystemError error = wait_for_foreground(settings_fd)) {
        return error;
    }
    termios original{};
    if (retried([&] { return tcgetattr(settings_fd, &original); }) != 0) {
        return last_error();
    }
    if (const SystemError error = open_wake_pipe()) {
        return error;
    }

    TerminalOptions options = capabilities.options;
    std::tie(options.rows, options.columns) = terminal_size(display_fd);
    // Only the keyboard can take the answer, whenever it comes: the screens
    // on another terminal (`velmorax > /dev/pts/N`) would leave it to that
    // terminal's shell.
    if (capabilities.ask_cursor_shape && kinds_.stdin_is_console && same_terminal(display_fd, STDIN_FILENO)) {
        options.first_paint_query = cursor_shape_query;
    }
    display_ = std::make_unique<SessionDisplay>(display_fd, options);
    open_keyboard(original);

    HeldTerminal terminal;
    terminal.settings_fd = settings_fd;
    terminal.original = original;
    terminal.raw = raw_settings(original, kinds_.stdin_is_console);
    terminal.display_fd = display_fd;
    terminal.keyboard_fd = kinds_.stdin_is_console ? (keyboard_fd_ >= 0 ? keyboard_fd_ : STDIN_FILENO) : -1;
    terminal.restore_fd = open_terminal_again(display_fd, O_WRONLY | O_NONBLOCK);
    return hold_terminal(terminal);
}

// Keys are read through a descriptor of their own that never blocks: a
// stop may put the terminal back into line mode between the wait and the
// read, and a blocking read would then wait for a whole line.
void TerminalSession::open_keyboard(const termios& original) {
    if (!kinds_.stdin_is_console) {
        keyboard_ = make_stream_keyboard(descriptors_.input);
        return;
    }
    keyboard_fd_ = open_terminal_again(STDIN_FILENO, O_RDONLY | O_NONBLOCK);
    const int keyboard_fd = keyboard_fd_ >= 0 ? keyboard_fd_ : STDIN_FILENO;
    DecoderSettings key_settings;
    key_settings.erase_character = static_cast<std::uint8_t>(original.c_cc[VERASE]);
    key_settings.suspend_character = suspend_character(original);
    key_settings.escape_timeout = escape_timeout_from(std::getenv("ESCDELAY"));
    keyboard_ = std::make_unique<SessionKeyboard>(
        make_terminal_keyboard(keyboard_fd, key_settings, wake_descriptor(), terminfo_key_sequences(STDIN_FILENO),
                               foreground_check_ms),
        *display_);
}

}  // namespace

OpenedSession open_terminal_session(StreamKinds kinds, StandardDescriptors descriptors,
                                    const TerminalCapabilities& capabilities) {
    auto session = std::make_unique<TerminalSession>(kinds, descriptors);
    if (const SystemError error = session->open(capabilities)) {
        return OpenedSession{nullptr, error, {}};
    }
    give_back_at_exit();
    return OpenedSession{std::move(session), {}, run_mode_for(kinds, false)};
}

}  // namespace platform
