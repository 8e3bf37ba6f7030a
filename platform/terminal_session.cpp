#include "platform/terminal_session.h"

#include <fcntl.h>
#include <sys/stat.h>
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
#include "platform/session_terminal.h"
#include "platform/signal_state.h"
#include "platform/terminal_sequences.h"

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

    Display* display() override { return terminal_.get(); }
    Keyboard& keyboard() override {
        if (stream_keys_) {
            return *stream_keys_;
        }
        return *terminal_;
    }
    LineSource* line_source() override { return stream_keys_.get(); }
    Stream& output() override { return output_; }
    void restore() override { give_back_terminal(); }

private:
    std::unique_ptr<TerminalKeyboard> open_keyboard(const termios& original);

    StreamKinds kinds_;
    StandardDescriptors descriptors_;
    FdStream output_;
    std::unique_ptr<SessionTerminal> terminal_;
    std::unique_ptr<StreamKeyboard> stream_keys_;  // keys from a file or a pipe, the screens on the terminal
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
        options.first_paint_query = sequences::cursor_style_query;
    }
    terminal_ = std::make_unique<SessionTerminal>(display_fd, options, open_keyboard(original), handlers_side());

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
std::unique_ptr<TerminalKeyboard> TerminalSession::open_keyboard(const termios& original) {
    if (!kinds_.stdin_is_console) {
        stream_keys_ = make_stream_keyboard(descriptors_.input);
        return nullptr;
    }
    keyboard_fd_ = open_terminal_again(STDIN_FILENO, O_RDONLY | O_NONBLOCK);
    const int keyboard_fd = keyboard_fd_ >= 0 ? keyboard_fd_ : STDIN_FILENO;
    DecoderSettings key_settings;
    key_settings.erase_character = static_cast<std::uint8_t>(original.c_cc[VERASE]);
    key_settings.suspend_character = suspend_character(original);
    key_settings.escape_timeout = escape_timeout_from(std::getenv("ESCDELAY"));
    return make_terminal_keyboard(keyboard_fd, key_settings, wake_descriptor(), terminfo_key_sequences(STDIN_FILENO),
                                  foreground_check_ms);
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
