#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <termios.h>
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
#include "platform/line_session.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_display.h"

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
    // A second, non-blocking descriptor on the same terminal: giving the
    // terminal back must not hang on a reader that has stopped.
    int restore_fd = -1;
    char restore_bytes[2][capacity]{};
    volatile std::sig_atomic_t restore_length[2]{};
    volatile std::sig_atomic_t active = 0;
    volatile std::sig_atomic_t held = 0;  // the terminal is ours and not yet given back
};

TerminalHold hold;
volatile std::sig_atomic_t window_changed = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stopped = 0;  // given back for a stop, to be taken again

// A resize or a continue writes a byte here; the wait for a key watches the
// reading end, so news that lands just before the wait still cuts it short.
int wake_pipe[2] = {-1, -1};

bool broken_pipe_ignored_at_start = false;

// Every signal whose default action ends the process. SIGPIPE among them:
// a write to a reader that has gone ends the run at that write, by that
// signal, as filters end.
constexpr int fatal_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                                 SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGSYS,  SIGIO,   SIGPWR};

// Crash signals run here, so that a stack overflow still gives the terminal back.
constexpr std::size_t signal_stack_size = std::size_t{64} * 1024;
alignas(16) char signal_stack[signal_stack_size];

template <typename Call>
int retried(Call call) {
    int result = 0;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

int get_settings(int fd, termios& settings) {
    return retried([&] { return tcgetattr(fd, &settings); });
}

int set_settings(int fd, const termios& settings) {
    return retried([&] { return tcsetattr(fd, TCSANOW, &settings); });
}

// Writes what the terminal takes within a short while and gives up on the
// rest. Async-signal-safe.
void write_without_blocking(const char* bytes, std::size_t length) {
    const int fd = hold.restore_fd >= 0 ? hold.restore_fd : hold.display_fd;
    constexpr int waits = 10;
    constexpr int wait_ms = 20;
    for (int wait = 0; length > 0 && wait <= waits;) {
        pollfd room{fd, POLLOUT, 0};
        if (hold.restore_fd < 0 && ::poll(&room, 1, 0) <= 0) {
            ++wait;
            ::poll(nullptr, 0, wait_ms);
            continue;
        }
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            ++wait;
            ::poll(&room, 1, wait_ms);
        } else if (!(written < 0 && errno == EINTR)) {
            return;
        }
    }
}

// Async-signal-safe: write and tcsetattr only.
void give_back_terminal() {
    if (hold.held == 0) {
        return;
    }
    hold.held = 0;
    int i = hold.active;
    if (hold.display_fd >= 0 && hold.restore_length[i] > 0) {
        write_without_blocking(hold.restore_bytes[i], static_cast<std::size_t>(hold.restore_length[i]));
    }
    if (hold.settings_changed) {
        set_settings(hold.settings_fd, hold.original);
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

void wake_the_wait() {
    if (wake_pipe[1] >= 0) {
        (void)!::write(wake_pipe[1], "w", 1);
    }
}

void on_fatal_signal(int number) {
    int saved_errno = errno;
    give_back_terminal();
    // Installed with SA_RESETHAND: once this returns, the default action
    // ends the process by the same signal.
    raise(number);
    errno = saved_errno;
}

void on_window_change(int /*signal*/) {
    int saved_errno = errno;
    window_changed = 1;
    wake_the_wait();
    errno = saved_errno;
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
    int saved_errno = errno;
    if (stopped != 0) {
        stopped = 0;
        hold.held = 1;
    }
    if (hold.held != 0 && hold.settings_changed) {
        set_settings(hold.settings_fd, hold.raw);
    }
    continued = 1;
    wake_the_wait();
    errno = saved_errno;
}

// The signals a handler must not be interrupted by. SIGTTOU too: the
// settings are put back even when the program has been moved to the background.
sigset_t handler_mask() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int number : fatal_signals) {
        sigaddset(&mask, number);
    }
    for (int number : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU}) {
        sigaddset(&mask, number);
    }
    return mask;
}

bool ignored_at_start(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A signal ignored when the program started (nohup, `trap '' USR1`) stays ignored.
void install_handler(int number, void (*handler)(int), int flags) {
    if (ignored_at_start(number)) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    action.sa_mask = handler_mask();
    sigaction(number, &action, nullptr);
}

void install_signal_handlers() {
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = signal_stack_size;
    sigaltstack(&stack, nullptr);
    for (int number : fatal_signals) {
        install_handler(number, on_fatal_signal, SA_RESETHAND);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        install_handler(number, on_fatal_signal, SA_RESETHAND);
    }
    // No SA_RESTART, and a byte down the wake pipe: a wait for a key is cut
    // short so the screen can be redrawn.
    install_handler(SIGWINCH, on_window_change, 0);
    install_handler(SIGCONT, on_continue, 0);
    install_handler(SIGTSTP, on_stop_request, 0);
}

// Blocks the handled signals while the normal path gives the terminal
// back, so a handler cannot do it a second time halfway.
struct SignalsBlocked {
    sigset_t previous{};
    SignalsBlocked() {
        sigset_t blocked = handler_mask();
        sigprocmask(SIG_BLOCK, &blocked, &previous);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

void write_to_standard_error(std::string_view text) { (void)!::write(STDERR_FILENO, text.data(), text.size()); }

// The reader is gone and SIGPIPE did not end the run at the write: it was
// ignored at start (`trap '' PIPE`), so end quietly with the status a shell
// gives that signal.
[[noreturn]] void end_by_broken_pipe() {
    if (!broken_pipe_ignored_at_start) {
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
        raise(SIGPIPE);
    }
    _exit(128 + SIGPIPE);
}

// Output already written stays written; the rest of the run would be lost
// unseen, so the program ends at once.
[[noreturn]] void end_for_failed_output(int error) {
    {
        SignalsBlocked blocked;
        give_back_terminal();
    }
    if (error == EPIPE) {
        end_by_broken_pipe();
    }
    write_to_standard_error("velmorax: cannot write standard output: ");
    write_to_standard_error(std::strerror(error));
    write_to_standard_error("\n");
    _exit(255);
}

// Started in the background: stop until brought to the foreground, as
// shells and editors do. False when the stop cannot happen (the signal
// ignored or blocked).
bool wait_for_foreground(int fd) {
    for (;;) {
        const pid_t foreground = tcgetpgrp(fd);
        if (foreground < 0 || foreground == getpgrp()) {
            return true;
        }
        sigset_t blocked;
        sigprocmask(SIG_BLOCK, nullptr, &blocked);
        if (ignored_at_start(SIGTTIN) || sigismember(&blocked, SIGTTIN) == 1) {
            return false;
        }
        kill(0, SIGTTIN);
    }
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) >= 0 || errno != EBADF; }

// A standard descriptor closed at start is held by /dev/null, so that no
// descriptor opened later takes its number; reads and writes meant for it
// still fail (through -1) as on a closed one.
struct StandardDescriptors {
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
};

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

// A descriptor on the terminal `fd` is open on, opened with `flags`.
int open_terminal_again(int fd, int flags) {
    flags |= O_NOCTTY | O_CLOEXEC;
    if (const char* name = ttyname(fd)) {
        int again = retried([&] { return ::open(name, flags); });
        if (again >= 0) {
            return again;
        }
    }
    return retried([&] { return ::open("/dev/tty", flags); });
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

    // The wait for a key was woken: redraw when the window changed or the
    // program was continued after a stop.
    void on_wake() {
        if (window_changed != 0 || continued != 0) {
            catch_up_with_terminal();
            terminal_.repaint();
        }
    }

    std::string restore_sequence() const { return terminal_.restore_sequence(); }

    // The terminal reported the user's cursor style: the end puts it back.
    void learn_cursor_style(int style) {
        terminal_.set_cursor_shape_reset(cursor_shape_reset_for(style));
        publish();
    }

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

// The terminal's keys; a wake of the wait repaints the display before the
// wait goes on.
class SessionKeyboard final : public Keyboard {
public:
    SessionKeyboard(std::unique_ptr<TerminalKeyboard> keys, SessionDisplay& display)
        : keys_(std::move(keys)), display_(display) {}

    bool key_waiting() override { return keys_->key_waiting(); }

    std::optional<Key> read_key() override {
        for (;;) {
            bool woken = false;
            std::optional<Key> key = keys_->wait_key(woken);
            if (!woken) {
                return key;
            }
            display_.on_wake();
        }
    }

    void discard_waiting() override { keys_->discard_waiting(); }
    int read_error() const override { return keys_->read_error(); }

private:
    std::unique_ptr<TerminalKeyboard> keys_;
    SessionDisplay& display_;
};

class TerminalSession final : public Session {
public:
    TerminalSession(StreamKinds kinds, StandardDescriptors descriptors)
        : kinds_(kinds), descriptors_(descriptors), output_(descriptors.output, unbuffered) {
        output_.set_failure_handler(end_for_failed_output);
    }

    ~TerminalSession() override {
        restore();
        if (active_session == this) {
            active_session = nullptr;
        }
        for (int fd : {owned_fd_, hold.restore_fd}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        hold.restore_fd = -1;
    }

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Empty `why` on success.
    void open(const TerminalCapabilities& capabilities, std::string& why);

    StreamKinds stream_kinds() const override { return kinds_; }
    Display* display() override { return display_ ? display_.get() : nullptr; }
    Keyboard& keyboard() override { return *keyboard_; }
    Stream& output() override { return output_; }

    void restore() override {
        output_.flush();
        SignalsBlocked blocked;
        give_back_terminal();
    }

private:
    StreamKinds kinds_;
    StandardDescriptors descriptors_;
    FdStream output_;
    std::unique_ptr<SessionDisplay> display_;
    std::unique_ptr<Keyboard> keyboard_;
    int owned_fd_ = -1;
};

bool open_wake_pipe() {
    return wake_pipe[0] >= 0 || pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

// Everything that can fail is set up before the terminal is taken: the
// signal handlers and their stack, the descriptors, the settings, the
// display, the keyboard (terminfo was read by the caller). Taking it is the
// last step.
void TerminalSession::open(const TerminalCapabilities& capabilities, std::string& why) {
    // Without a terminal there is nothing to give back: every signal keeps
    // its default action, which already tells the parent the true cause.
    if (!kinds_.stdin_is_terminal && !kinds_.stdout_is_terminal) {
        keyboard_ = make_stream_keyboard(descriptors_.input);
        return;
    }
    install_signal_handlers();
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
    if (!wait_for_foreground(settings_fd)) {
        why = "started in the background and cannot stop to wait";
        return;
    }
    termios original{};
    if (get_settings(settings_fd, original) != 0) {
        why = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return;
    }
    if (!open_wake_pipe()) {
        why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }

    TerminalOptions options = capabilities.options;
    std::tie(options.rows, options.columns) = terminal_size(display_fd);
    // Only the keyboard can take the answer, whenever it comes.
    if (capabilities.ask_cursor_shape && kinds_.stdin_is_terminal) {
        options.first_paint_query = cursor_shape_query;
    }
    display_ = std::make_unique<SessionDisplay>(display_fd, options);
    if (kinds_.stdin_is_terminal) {
        DecoderSettings key_settings;
        key_settings.erase_character = static_cast<std::uint8_t>(original.c_cc[VERASE]);
        key_settings.escape_timeout = escape_timeout_from(std::getenv("ESCDELAY"));
        keyboard_ = std::make_unique<SessionKeyboard>(
            make_terminal_keyboard(STDIN_FILENO, key_settings, wake_pipe[0], terminfo_key_sequences(STDIN_FILENO),
                                   [this](int style) { display_->learn_cursor_style(style); }),
            *display_);
    } else {
        keyboard_ = make_stream_keyboard(descriptors_.input);
    }

    hold.settings_fd = settings_fd;
    hold.original = original;
    hold.raw = raw_settings(original, kinds_.stdin_is_terminal);
    hold.display_fd = display_fd;
    hold.restore_fd = open_terminal_again(display_fd, O_WRONLY | O_NONBLOCK);
    hold.restore_length[0] = 0;
    hold.restore_length[1] = 0;
    {
        SignalsBlocked blocked;
        if (set_settings(settings_fd, hold.raw) != 0) {
            why = std::string("cannot set the terminal settings: ") + std::strerror(errno);
            return;
        }
        hold.settings_changed = true;
        hold.held = 1;
    }
}

void give_back_at_exit() {
    if (active_session != nullptr) {
        active_session->restore();
    }
}

}  // namespace

void Session::End::end(int status) {
    session_.restore();
    std::exit(status);
}

StreamKinds detect_stream_kinds() {
    static const StreamKinds kinds{isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
    return kinds;
}

std::unique_ptr<Session> open_session(std::string& why) {
    why.clear();
    const StandardDescriptors descriptors = hold_closed_descriptors();
    broken_pipe_ignored_at_start = ignored_at_start(SIGPIPE);
    const StreamKinds kinds = detect_stream_kinds();
    TerminalCapabilities capabilities;
    if (kinds.stdin_is_terminal || kinds.stdout_is_terminal) {
        capabilities = terminal_capabilities(kinds.stdout_is_terminal ? STDOUT_FILENO : STDIN_FILENO);
        // Line mode leaves the terminal as it is: nothing to give back.
        if (capabilities.line_mode) {
            return open_line_session(kinds, end_for_failed_output);
        }
    }
    auto session = std::make_unique<TerminalSession>(kinds, descriptors);
    session->open(capabilities, why);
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
