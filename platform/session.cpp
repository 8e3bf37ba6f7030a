#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/fd_keyboard.h"
#include "platform/fd_stream.h"
#include "platform/terminal_display.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

// What the signal handlers may touch: the settings to put back and the
// bytes that give the screen back, prepared in advance. Two byte buffers,
// so that a handler always finds a complete one while the other is redone.
struct TerminalHold {
    static constexpr std::size_t capacity = 256;
    int settings_fd = -1;
    termios original{};
    termios raw{};
    bool settings_changed = false;
    int display_fd = -1;
    char restore_bytes[2][capacity]{};
    volatile std::sig_atomic_t restore_length[2]{};
    volatile std::sig_atomic_t active = 0;
    volatile std::sig_atomic_t held = 0;  // the terminal is ours and not yet given back
};

TerminalHold hold;
volatile std::sig_atomic_t window_changed = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stopped = 0;  // given back for a stop, to be taken again

// A resize that lands just before a wait for a key begins would not cut that
// wait short: a one-shot timer signal shortly after makes sure one does.
timer_t wake_timer{};
volatile std::sig_atomic_t wake_timer_ready = 0;
const int wake_signal = SIGRTMIN;

constexpr int terminating_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Async-signal-safe: write and tcsetattr only.
void give_back_terminal() {
    if (hold.held == 0) {
        return;
    }
    hold.held = 0;
    int i = hold.active;
    if (hold.display_fd >= 0 && hold.restore_length[i] > 0) {
        write_all(hold.display_fd, hold.restore_bytes[i], static_cast<std::size_t>(hold.restore_length[i]));
    }
    if (hold.settings_changed) {
        tcsetattr(hold.settings_fd, TCSANOW, &hold.original);
    }
}

void publish_restore_bytes(std::string_view bytes) {
    int next = 1 - hold.active;
    std::size_t length = std::min(bytes.size(), TerminalHold::capacity);
    std::memcpy(hold.restore_bytes[next], bytes.data(), length);
    hold.restore_length[next] = static_cast<std::sig_atomic_t>(length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.active = next;
}

void on_terminating_signal(int number) {
    int saved_errno = errno;
    give_back_terminal();
    // Installed with SA_RESETHAND: once this returns, the default action
    // ends the process by the same signal.
    raise(number);
    errno = saved_errno;
}

void arm_wake_timer() {
    if (wake_timer_ready != 0) {
        itimerspec soon{};
        soon.it_value.tv_nsec = 20'000'000;
        timer_settime(wake_timer, 0, &soon, nullptr);
    }
}

void on_window_change(int /*signal*/) {
    window_changed = 1;
    arm_wake_timer();
}

// A stop (SIGTSTP) hands the terminal to the shell as at the end...
void on_stop_request(int /*signal*/) {
    int saved_errno = errno;
    if (hold.held != 0) {
        give_back_terminal();
        stopped = 1;
    }
    raise(SIGSTOP);
    errno = saved_errno;
}

// ... and continuing takes it again and paints the screen afresh.
void on_continue(int /*signal*/) {
    if (stopped != 0) {
        stopped = 0;
        hold.held = 1;
    }
    if (hold.held != 0 && hold.settings_changed) {
        tcsetattr(hold.settings_fd, TCSANOW, &hold.raw);
    }
    continued = 1;
    arm_wake_timer();
}

// Does nothing: arriving is its whole purpose.
void on_wake(int /*signal*/) {}

void install_handler(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int other : terminating_signals) {
        sigaddset(&action.sa_mask, other);
    }
    sigaction(number, &action, nullptr);
}

void install_signal_handlers() {
    for (int number : terminating_signals) {
        install_handler(number, on_terminating_signal, SA_RESETHAND);
    }
    // No SA_RESTART: a wait for a key is cut short so the screen can be redrawn.
    install_handler(SIGWINCH, on_window_change, 0);
    install_handler(SIGCONT, on_continue, 0);
    install_handler(SIGTSTP, on_stop_request, 0);
    install_handler(wake_signal, on_wake, 0);
    if (wake_timer_ready == 0) {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = wake_signal;
        wake_timer_ready = timer_create(CLOCK_MONOTONIC, &event, &wake_timer) == 0 ? 1 : 0;
    }
}

// Blocks the terminating signals while the normal path gives the terminal
// back, so a handler cannot do it a second time halfway.
struct SignalsBlocked {
    sigset_t previous{};
    SignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : terminating_signals) {
            sigaddset(&blocked, number);
        }
        sigprocmask(SIG_BLOCK, &blocked, &previous);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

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

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return (a | 0x20) == (b | 0x20);
           }) != text.end();
}

// The character encoding as the locale variables name it, without loading
// the locale itself.
bool locale_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return contains_ignoring_case(value, "UTF-8") || contains_ignoring_case(value, "UTF8");
        }
    }
    return false;
}

bool is_linux_console() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) {
        return false;
    }
    std::string_view name = term;
    return name == "linux" || name.starts_with("linux-");
}

// The descriptor the screen is shown on when standard output is redirected
// and standard input is the terminal.
int open_display_terminal() {
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) {
        return STDIN_FILENO;
    }
    if (const char* name = ttyname(STDIN_FILENO)) {
        int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    return open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

class TerminalSession;
TerminalSession* active_session = nullptr;

// The terminal display, kept up with resizes and with what a signal
// handler would need to give the terminal back.
class SessionDisplay final : public Display {
public:
    SessionDisplay(int fd, const TerminalOptions& options) : terminal_(fd, options) {
        terminal_.set_before_write([this] { publish(); });
    }

    void present(const Frame& frame) override {
        catch_up_with_terminal();
        terminal_.present(frame);
    }

    void bell() override { terminal_.bell(); }

    // A wait for a key was cut short by a signal: redraw when the window
    // changed or the program was continued after a stop.
    void on_interrupted() {
        if (window_changed != 0 || continued != 0) {
            catch_up_with_terminal();
            terminal_.repaint();
        }
    }

    std::string restore_sequence() const { return terminal_.restore_sequence(); }

private:
    void catch_up_with_terminal() {
        if (window_changed == 0 && continued == 0) {
            return;
        }
        window_changed = 0;
        continued = 0;
        auto [rows, columns] = terminal_size(terminal_.fd());
        terminal_.set_size(rows, columns);
    }

    void publish() {
        std::string bytes = terminal_.restore_sequence();
        if (bytes != published_) {
            publish_restore_bytes(bytes);
            published_ = std::move(bytes);
        }
    }

    TerminalDisplay terminal_;
    std::string published_;
};

// The terminal is given back before the process ends; the session's
// destructor does not run.
class SessionEnd final : public Process {
public:
    explicit SessionEnd(Session& session) : session_(session) {}
    [[noreturn]] void end(int status) override {
        session_.restore();
        std::exit(status);
    }

private:
    Session& session_;
};

class TerminalSession final : public Session {
public:
    explicit TerminalSession(StreamKinds kinds) : kinds_(kinds), output_(STDOUT_FILENO) {}

    ~TerminalSession() override {
        restore();
        if (active_session == this) {
            active_session = nullptr;
        }
        if (owned_fd_ >= 0) {
            close(owned_fd_);
        }
    }

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Empty `why` on success.
    void open(std::string& why);

    StreamKinds stream_kinds() const override { return kinds_; }
    Display* display() override { return display_ ? display_.get() : nullptr; }
    Keyboard& keyboard() override { return *keyboard_; }
    Stream& output() override { return output_; }
    Process& process() override { return end_; }

    void restore() override {
        output_.flush();
        SignalsBlocked blocked;
        give_back_terminal();
    }

private:
    StreamKinds kinds_;
    FdStream output_;
    std::unique_ptr<SessionDisplay> display_;
    std::unique_ptr<Keyboard> keyboard_;
    int owned_fd_ = -1;
    SessionEnd end_{*this};
};

void TerminalSession::open(std::string& why) {
    if (!kinds_.stdin_is_terminal && !kinds_.stdout_is_terminal) {
        keyboard_ = make_stream_keyboard(STDIN_FILENO);
        return;
    }
    int display_fd = STDOUT_FILENO;
    if (!kinds_.stdout_is_terminal) {
        display_fd = open_display_terminal();
        if (display_fd < 0) {
            why = std::string("cannot open the terminal: ") + std::strerror(errno);
            return;
        }
        if (display_fd != STDIN_FILENO) {
            owned_fd_ = display_fd;
        }
    }
    int settings_fd = kinds_.stdin_is_terminal ? STDIN_FILENO : display_fd;
    termios original{};
    if (tcgetattr(settings_fd, &original) != 0) {
        why = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return;
    }

    hold.settings_fd = settings_fd;
    hold.original = original;
    hold.raw = raw_settings(original, kinds_.stdin_is_terminal);
    hold.display_fd = display_fd;
    hold.restore_length[0] = 0;
    hold.restore_length[1] = 0;
    install_signal_handlers();
    {
        SignalsBlocked blocked;
        if (tcsetattr(settings_fd, TCSANOW, &hold.raw) != 0) {
            why = std::string("cannot set the terminal settings: ") + std::strerror(errno);
            return;
        }
        hold.settings_changed = true;
        hold.held = 1;
    }

    if (kinds_.stdin_is_terminal) {
        keyboard_ = make_terminal_keyboard(STDIN_FILENO, static_cast<std::uint8_t>(original.c_cc[VERASE]),
                                           [this] { display_->on_interrupted(); });
    } else {
        keyboard_ = make_stream_keyboard(STDIN_FILENO);
    }

    TerminalOptions options;
    std::tie(options.rows, options.columns) = terminal_size(display_fd);
    options.utf8 = locale_is_utf8();
    options.linux_console = is_linux_console();
    if (std::optional<std::string> reset = terminfo_string(display_fd, "Se")) {
        options.cursor_shape_reset = *reset;
    }
    display_ = std::make_unique<SessionDisplay>(display_fd, options);
}

void give_back_at_exit() {
    if (active_session != nullptr) {
        active_session->restore();
    }
}

}  // namespace

StreamKinds detect_stream_kinds() {
    static const StreamKinds kinds{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
    return kinds;
}

std::unique_ptr<Session> open_session(std::string& why) {
    why.clear();
    // A closed pipe on standard output drops the output instead of killing.
    std::signal(SIGPIPE, SIG_IGN);
    auto session = std::make_unique<TerminalSession>(detect_stream_kinds());
    session->open(why);
    if (!why.empty()) {
        return nullptr;
    }
    static bool exit_hook_installed = false;
    if (!exit_hook_installed) {
        exit_hook_installed = std::atexit(give_back_at_exit) == 0;
    }
    active_session = session.get();
    return session;
}

}  // namespace platform
