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
#include <cstdint>
#include <cstring>
#include <ctime>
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
// bytes that give the screen back, prepared in advance, and the news they
// leave for the normal path. Two byte buffers, so that a handler always
// finds a complete one while the other is redone.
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
    volatile std::sig_atomic_t held = 0;     // the terminal is ours and not yet given back
    volatile std::sig_atomic_t stopped = 0;  // given back for a stop, to be taken again
    volatile std::sig_atomic_t continues = 0;       // SIGCONTs so far
    volatile std::sig_atomic_t window_changed = 0;  // the normal path repaints
    volatile std::sig_atomic_t continued = 0;       // the normal path repaints
    // The cursor-shape question went out and its answer has not come: the
    // answer must not be left to the shell. It arrives on keyboard_fd.
    int keyboard_fd = -1;
    volatile std::sig_atomic_t question_pending = 0;
    timespec question_time{};
    // A resize or a continue writes a byte here; the wait for a key watches
    // the reading end, so news that lands just before the wait still cuts it short.
    int wake_pipe[2] = {-1, -1};
};

TerminalHold hold;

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

// Milliseconds of the monotonic clock. Async-signal-safe.
long long milliseconds_of(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return milliseconds_of(now);
}

// Whether the terminal is ours to use: our process group is its foreground
// one (or it cannot tell, not being our controlling terminal). Async-signal-safe.
bool in_foreground(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}

int restore_descriptor() { return hold.restore_fd >= 0 ? hold.restore_fd : hold.display_fd; }

// Writes what the terminal takes at once, without waiting; how much that was.
std::size_t write_now(int fd, const char* bytes, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        pollfd room{fd, POLLOUT, 0};
        if (hold.restore_fd < 0 && ::poll(&room, 1, 0) <= 0) {
            break;  // a blocking descriptor: write only while it has room
        }
        const ssize_t written = ::write(fd, bytes + sent, length - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (!(written < 0 && errno == EINTR)) {
            break;
        }
    }
    return sent;
}

enum class Written : std::uint8_t { all, stalled, failed };

// Writes what the terminal takes within a short while: all of it, or it
// stalled (took no more for the whole wait), or it failed (a hang-up).
// Async-signal-safe.
Written write_within_wait(const char* bytes, std::size_t length) {
    const int fd = restore_descriptor();
    constexpr int waits = 10;
    constexpr int wait_ms = 20;
    for (int wait = 0; wait <= waits; ++wait) {
        const std::size_t sent = write_now(fd, bytes, length);
        bytes += sent;
        length -= sent;
        if (length == 0) {
            return Written::all;
        }
        if (hold.restore_fd >= 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Written::failed;
        }
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, wait_ms);
    }
    return Written::stalled;
}

// The terminal takes no output (Ctrl+S, a stalled link): the screen output
// still unsent is thrown away and the restore, which is small, waits in its
// place. A pseudo-terminal whose output is stopped queues nothing at all,
// not even that; there the restore is let through and the stop put back.
// CAN first: an escape sequence cut short by the discard would swallow the
// restore's first bytes. Async-signal-safe.
void queue_in_place_of_unsent_output(const char* bytes, std::size_t length) {
    const int fd = restore_descriptor();
    char queued[TerminalHold::capacity + 1];
    constexpr char cancel = 0x18;
    queued[0] = cancel;
    std::memcpy(queued + 1, bytes, length);
    ++length;
    tcflush(fd, TCOFLUSH);
    const std::size_t sent = write_now(fd, queued, length);
    if (sent < length) {
        tcflow(fd, TCOON);
        write_now(fd, queued + sent, length - sent);
        tcflow(fd, TCOOFF);
    }
}

// The answer comes within a round trip of the question, or not at all (tmux
// and GNU screen give none): a run that ends soon after its first paint
// waits a little for it, and later ones do not wait.
constexpr long long answer_wait_ms = 200;
constexpr long long answer_expected_within_ms = 1000;
constexpr int answer_most_bytes = 64;

// Reads the cursor-shape answer still on its way, up to its string
// terminator (ESC \, BEL or 0x9C), one byte at a time so that a key typed
// after it stays for the shell. Part of it may have been read already; what
// comes before it was typed before it, as the program would have read it.
// Async-signal-safe.
void consume_pending_answer() {
    const int fd = hold.keyboard_fd;
    if (hold.question_pending == 0 || fd < 0 || !in_foreground(fd)) {
        return;
    }
    hold.question_pending = 0;
    const long long deadline =
        std::min(monotonic_ms() + answer_wait_ms, milliseconds_of(hold.question_time) + answer_expected_within_ms);
    constexpr char esc = 0x1b;
    constexpr char bell = 0x07;
    constexpr char string_terminator = static_cast<char>(0x9c);
    char previous = 0;
    for (int taken = 0; taken < answer_most_bytes;) {
        const long long left = deadline - monotonic_ms();
        if (left <= 0) {
            return;
        }
        pollfd ready{fd, POLLIN, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(left));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        char byte = 0;
        if (result <= 0 || (ready.revents & POLLIN) == 0 || ::read(fd, &byte, 1) != 1) {
            return;
        }
        ++taken;
        if (byte == bell || byte == string_terminator || (previous == esc && byte == '\\')) {
            return;
        }
        previous = byte;
    }
}

// Async-signal-safe: write, poll, read and the terminal calls only.
void give_back_terminal() {
    if (hold.held == 0) {
        return;
    }
    hold.held = 0;
    const int i = hold.active;
    Written written = Written::all;
    if (hold.display_fd >= 0 && hold.restore_length[i] > 0) {
        const char* bytes = hold.restore_bytes[i];
        const auto length = static_cast<std::size_t>(hold.restore_length[i]);
        written = write_within_wait(bytes, length);
        if (written == Written::stalled) {
            queue_in_place_of_unsent_output(bytes, length);
        }
    }
    // The question may never have reached a terminal that takes no output.
    if (written == Written::all) {
        consume_pending_answer();
    }
    if (hold.settings_changed) {
        set_settings(hold.settings_fd, hold.original);
    }
}

// Raw mode again, and a repaint by the normal path. Async-signal-safe.
void take_terminal_now() {
    hold.stopped = 0;
    hold.held = 1;
    if (hold.settings_changed) {
        set_settings(hold.settings_fd, hold.raw);
    }
    hold.continued = 1;
}

void publish_restore_bytes(std::string_view bytes) {
    int next = 1 - hold.active;
    std::size_t length = std::min(bytes.size(), TerminalHold::capacity);
    std::memcpy(hold.restore_bytes[next], bytes.data(), length);
    hold.restore_length[next] = static_cast<std::sig_atomic_t>(length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.active = next;
}

void note_question_asked() {
    clock_gettime(CLOCK_MONOTONIC, &hold.question_time);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.question_pending = 1;
}

void wake_the_wait() {
    if (hold.wake_pipe[1] >= 0) {
        (void)!::write(hold.wake_pipe[1], "w", 1);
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
    hold.window_changed = 1;
    wake_the_wait();
    errno = saved_errno;
}

bool continue_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// The default action of a stop signal, from inside its handler. Unlike
// SIGSTOP, the kernel discards it for an orphaned process group, which no
// shell would ever continue. A SIGCONT already waiting (sent right after
// the stop, while this handler ran) would be thrown away by the stop and
// leave the program stopped for good: then there is no stop, and the
// continue that follows takes the terminal again.
void stop_by_default_action(int number) {
    if (continue_pending()) {
        return;
    }
    struct sigaction default_action {};
    struct sigaction ours {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(number, &ours, nullptr);
}

// A stop (SIGTSTP, or the suspend key) hands the terminal to the shell as
// at the end... Where the stop cannot happen (a program that leads its own
// session, as under `xterm -e`, has no shell to go back to) the wait for a
// key is woken, so that the terminal is taken again at once rather than at
// the next key, which a terminal given back would hold until Enter.
void on_stop_request(int number) {
    int saved_errno = errno;
    if (hold.held != 0) {
        give_back_terminal();
        hold.stopped = 1;
    }
    stop_by_default_action(number);
    wake_the_wait();
    errno = saved_errno;
}

// ... and continuing takes it again, only in the foreground: after `bg` the
// terminal is the shell's, and the next wait for a key stops again. A run
// continued in the background while it still held the terminal (stopped by
// SIGSTOP, which no handler sees) gives it back now.
void on_continue(int /*signal*/) {
    int saved_errno = errno;
    hold.continues = hold.continues + 1;
    if (hold.settings_fd >= 0 && in_foreground(hold.settings_fd)) {
        if (hold.stopped != 0) {
            take_terminal_now();
        }
    } else if (hold.held != 0) {
        give_back_terminal();
        hold.stopped = 1;
    }
    hold.continued = 1;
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

bool blocked_now(int number) {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, number) == 1;
}

// Whoever started the program does job control: a stop signal would stop it.
bool stops_allowed(int number) { return !ignored_at_start(number) && !blocked_now(number); }

void set_handler(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    action.sa_mask = handler_mask();
    sigaction(number, &action, nullptr);
}

// A signal ignored when the program started (nohup, `trap '' USR1`) stays ignored.
void install_handler(int number, void (*handler)(int), int flags) {
    if (!ignored_at_start(number)) {
        set_handler(number, handler, flags);
    }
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
    // Even when ignored at start: ignoring SIGCONT never kept a process
    // stopped, and only the handler tells whether a stop happened.
    set_handler(SIGCONT, on_continue, 0);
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

// Stops the process group as the terminal stops a background reader, until
// someone continues it. False when the stop did not happen: SIGTTIN ignored
// or blocked, or the process group orphaned (`(velmorax &)`), for which the
// kernel discards the signal, so that asking again would only spin.
bool stop_until_continued() {
    if (!stops_allowed(SIGTTIN)) {
        return false;
    }
    const std::sig_atomic_t continues_before = hold.continues;
    kill(0, SIGTTIN);
    // Delivered to this process before kill returns, and when it stopped,
    // the SIGCONT handler has run by the time it goes on.
    return hold.continues != continues_before;
}

// In the background: stop until brought to the foreground, as shells and
// editors do. False when that cannot happen.
bool wait_for_foreground(int fd) {
    while (!in_foreground(fd)) {
        if (!stop_until_continued()) {
            return false;
        }
    }
    return true;
}

// Given back for a stop and continued in the background, the program never
// took the terminal again: it stops before it reads or paints, as at start,
// until it is in the foreground.
[[noreturn]] void end_left_in_the_background() {
    write_to_standard_error("velmorax: cannot take the terminal back: in the background and cannot stop\n");
    _exit(255);
}

void take_terminal_back() {
    while (hold.stopped != 0) {
        if (!wait_for_foreground(hold.settings_fd)) {
            end_left_in_the_background();
        }
        SignalsBlocked blocked;
        if (hold.stopped != 0 && in_foreground(hold.settings_fd)) {
            take_terminal_now();
        }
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

// With the terminal's own signals off, its suspend key reaches the program
// as a key and stops it as the terminal would. Without job control (SIGTSTP
// ignored at start) or with the key disabled it stays an ordinary character.
std::uint8_t suspend_character(const termios& settings) {
    const cc_t key = settings.c_cc[VSUSP];
    return key != _POSIX_VDISABLE && stops_allowed(SIGTSTP) ? static_cast<std::uint8_t>(key) : 0;
}

// The whole process group stops, as the terminal stops a job (`velmorax |
// tee log` stops whole); the handler gives the terminal back first.
void suspend_job() { kill(0, SIGTSTP); }

class TerminalSession;
TerminalSession* active_session = nullptr;

// The terminal display, kept up with resizes and with what a signal
// handler would need to give the terminal back.
class SessionDisplay final : public Display {
public:
    SessionDisplay(int fd, const TerminalOptions& options)
        : terminal_(fd, options), asks_question_(!options.first_paint_query.empty()) {
        terminal_.set_before_write([this] { before_write(); });
    }

    void present(const Frame& frame) override {
        take_terminal_back();
        catch_up_with_terminal();
        terminal_.present(frame);
    }

    void bell() override {
        take_terminal_back();
        terminal_.bell();
    }

    // The wait for a key was woken: redraw when the window changed or the
    // program was continued after a stop.
    void on_wake() {
        take_terminal_back();
        if (hold.window_changed != 0 || hold.continued != 0) {
            catch_up_with_terminal();
            terminal_.repaint();
        }
    }

    std::string restore_sequence() const { return terminal_.restore_sequence(); }

    // The terminal reported the user's cursor style: the end puts it back.
    void learn_cursor_style(int style) {
        hold.question_pending = 0;
        terminal_.set_cursor_shape_reset(cursor_shape_reset_for(style));
        publish();
    }

private:
    void catch_up_with_terminal() {
        if (hold.window_changed == 0 && hold.continued == 0) {
            return;
        }
        hold.window_changed = 0;
        hold.continued = 0;
        auto [rows, columns] = terminal_size(terminal_.fd());
        terminal_.set_size(rows, columns);
    }

    // The first paint carries the question (the user's cursor shape).
    void before_write() {
        if (asks_question_) {
            asks_question_ = false;
            note_question_asked();
        }
        publish();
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
    bool asks_question_;
};

// The terminal's keys; a wake of the wait repaints the display before the
// wait goes on.
class SessionKeyboard final : public Keyboard {
public:
    SessionKeyboard(std::unique_ptr<TerminalKeyboard> keys, SessionDisplay& display)
        : keys_(std::move(keys)), display_(display) {}

    bool key_waiting() override { return keys_->key_waiting(); }

    std::optional<Key> read_key() override {
        take_terminal_back();
        for (;;) {
            bool woken = false;
            std::optional<Key> key = keys_->wait_key(woken);
            if (key && key->name == KeyName::suspend) {
                suspend_job();
                woken = true;  // continued: the screen is painted again
            }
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
        for (int fd : {owned_fd_, keyboard_fd_, hold.restore_fd}) {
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
    int keyboard_fd_ = -1;  // opened for the keyboard, closed at the end
};

bool open_wake_pipe() {
    return hold.wake_pipe[0] >= 0 || pipe2(hold.wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0;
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
    // Keys are read through a descriptor of their own that never blocks: a
    // stop may put the terminal back into line mode between the wait and the
    // read, and a blocking read would then wait for a whole line.
    int keyboard_fd = -1;
    if (kinds_.stdin_is_terminal) {
        keyboard_fd = open_terminal_again(STDIN_FILENO, O_RDONLY | O_NONBLOCK);
        if (keyboard_fd >= 0) {
            keyboard_fd_ = keyboard_fd;
        } else {
            keyboard_fd = STDIN_FILENO;
        }
        DecoderSettings key_settings;
        key_settings.erase_character = static_cast<std::uint8_t>(original.c_cc[VERASE]);
        key_settings.suspend_character = suspend_character(original);
        key_settings.escape_timeout = escape_timeout_from(std::getenv("ESCDELAY"));
        keyboard_ = std::make_unique<SessionKeyboard>(
            make_terminal_keyboard(keyboard_fd, key_settings, hold.wake_pipe[0], terminfo_key_sequences(STDIN_FILENO),
                                   [this](int style) { display_->learn_cursor_style(style); }),
            *display_);
    } else {
        keyboard_ = make_stream_keyboard(descriptors_.input);
    }

    hold.settings_fd = settings_fd;
    hold.original = original;
    hold.raw = raw_settings(original, kinds_.stdin_is_terminal);
    hold.display_fd = display_fd;
    hold.keyboard_fd = keyboard_fd;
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
            return open_line_session(kinds, descriptors.input, descriptors.output, end_for_failed_output);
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
