#include "platform/signal_state.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/terminal_sequences.h"

namespace platform {
namespace {

// What the signal handlers may touch: the settings to put back and the
// bytes that give the screen back, prepared in advance, and the news they
// leave for the normal path. Two byte buffers, so that a handler always
// finds a complete one while the other is redone.
struct TerminalHold {
    static constexpr std::size_t capacity = max_restore_bytes;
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
    // Where each holds the cursor-shape reset; a length of 0 for none.
    volatile std::sig_atomic_t shape_at[2]{};
    volatile std::sig_atomic_t shape_length[2]{};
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

// A reported cursor shape, DECSCUSR with its one digit, takes the place of
// the reset in the restore, which may then grow by as much.
constexpr std::size_t reported_shape_length = sequences::csi.size() + 1 + sequences::cursor_style_final.size();
constexpr std::size_t restore_room = TerminalHold::capacity + reported_shape_length;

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
    char queued[restore_room + 1];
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
// and GNU screen give none, and are not asked): a run that ends soon after
// its first paint waits a little for it, and later ones do not wait.
constexpr long long answer_wait_ms = 200;
constexpr long long answer_expected_within_ms = 1000;
constexpr int answer_most_bytes = 64;

constexpr char esc = 0x1b;
constexpr char bell = 0x07;
constexpr char string_terminator = static_cast<char>(0x9c);

// The answer, ESC P 1 $ r Ps SP q ST (ESC P 0 $ r ST where the request is
// not known), as the bytes that may follow each of its bytes; 0 stands for
// the start, where any of them may come, since the keyboard may have read
// the answer's front already. ST is ESC \, BEL or 0x9C.
struct AnswerStep {
    char byte;
    const char* followers;
};
constexpr char answer_digits_then[] = "0123456789$ \x1b\x07\x9c";
constexpr AnswerStep answer_steps[] = {
    {0, "\x1bP01$r23456789 q\\\x07\x9c"},
    {esc, "P\\"},
    {'P', "01"},
    {'$', "r"},
    {'r', "0123456789\x1b\x07\x9c"},
    {' ', "q"},
    {'q', "\x1b\x07\x9c"},
};

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// Whether `byte` can follow `previous` in the answer. Async-signal-safe.
bool may_follow(char previous, char byte) {
    const char* followers = is_digit(previous) ? answer_digits_then : nullptr;
    for (const AnswerStep& step : answer_steps) {
        if (step.byte == previous) {
            followers = step.followers;
        }
    }
    return followers != nullptr && byte != 0 && std::strchr(followers, byte) != nullptr;
}

bool ends_answer(char previous, char byte) {
    return byte == bell || byte == string_terminator || (previous == esc && byte == '\\');
}

// One byte from the keyboard within the deadline; false when none came.
bool read_answer_byte(int fd, long long deadline, char& byte) {
    for (;;) {
        const long long left = deadline - monotonic_ms();
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(left));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        return result > 0 && (ready.revents & POLLIN) != 0 && ::read(fd, &byte, 1) == 1;
    }
}

// Puts a byte read from the keyboard back in front of what is still
// waiting, where the kernel lets a process do that (TIOCSTI adds at the
// end): the byte first, then what was waiting read and added after it.
// Where it does not, only that byte is lost. Async-signal-safe.
void put_back(int fd, char byte) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0 || ioctl(fd, TIOCSTI, &byte) != 0) {
        return;
    }
    char rest[answer_most_bytes];
    while (waiting > 0) {
        const ssize_t got = ::read(fd, rest, std::min<std::size_t>(sizeof rest, static_cast<std::size_t>(waiting)));
        if (got <= 0) {
            return;
        }
        waiting -= static_cast<int>(got);
        for (ssize_t i = 0; i < got; ++i) {
            (void)!ioctl(fd, TIOCSTI, &rest[i]);
        }
    }
}

// Reads the cursor-shape answer still on its way, one byte at a time, up
// to its string terminator; the cursor style it reports, or -1. It stops
// at the first byte that cannot be part of the answer, a key typed for the
// shell, which is put back where the kernel allows it. Async-signal-safe.
int consume_pending_answer() {
    const int fd = hold.keyboard_fd;
    if (hold.question_pending == 0 || fd < 0 || !in_foreground(fd)) {
        return -1;
    }
    hold.question_pending = 0;
    const long long deadline =
        std::min(monotonic_ms() + answer_wait_ms, milliseconds_of(hold.question_time) + answer_expected_within_ms);
    char previous = 0;
    int style = -1;
    bool after_r = false;
    for (int taken = 0; taken < answer_most_bytes; ++taken) {
        char byte = 0;
        if (!read_answer_byte(fd, deadline, byte)) {
            return -1;
        }
        if (!may_follow(previous, byte)) {
            put_back(fd, byte);
            return -1;
        }
        if (ends_answer(previous, byte)) {
            return style;
        }
        if (after_r && is_digit(byte) && style < 10) {
            style = (style < 0 ? 0 : style * 10) + (byte - '0');
        }
        after_r = (after_r || byte == 'r') && byte != ' ';
        previous = byte;
    }
    return -1;
}

// The restore with the cursor shape the terminal reported in place of the
// reset it holds, into `out` (restore_room bytes); its length.
// Async-signal-safe.
std::size_t restore_with_shape(const char* bytes, std::size_t length, std::size_t shape_at,
                               std::size_t shape_length, int style, char* out) {
    constexpr int last_style = 6;  // DECSCUSR has styles 0 to 6
    if (style < 0 || style > last_style || shape_length == 0 || shape_at + shape_length > length) {
        std::memcpy(out, bytes, length);
        return length;
    }
    std::memcpy(out, bytes, shape_at);
    char* const shape = out + shape_at;
    std::memcpy(shape, sequences::csi.data(), sequences::csi.size());
    shape[sequences::csi.size()] = static_cast<char>('0' + style);
    std::memcpy(shape + sequences::csi.size() + 1, sequences::cursor_style_final.data(),
                sequences::cursor_style_final.size());
    const std::size_t rest = length - shape_at - shape_length;
    std::memcpy(out + shape_at + reported_shape_length, bytes + shape_at + shape_length, rest);
    return shape_at + reported_shape_length + rest;
}

// Async-signal-safe: write, poll, read and the terminal calls only. The
// answer to the question is read first, so that the shape it reports is
// the one put back.
void give_back_now() {
    if (hold.held == 0) {
        return;
    }
    hold.held = 0;
    const int style = consume_pending_answer();
    const int i = hold.active;
    if (hold.display_fd >= 0 && hold.restore_length[i] > 0) {
        char bytes[restore_room];
        const std::size_t length =
            restore_with_shape(hold.restore_bytes[i], static_cast<std::size_t>(hold.restore_length[i]),
                               static_cast<std::size_t>(hold.shape_at[i]),
                               static_cast<std::size_t>(hold.shape_length[i]), style, bytes);
        if (write_within_wait(bytes, length) == Written::stalled) {
            queue_in_place_of_unsent_output(bytes, length);
        }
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

}  // namespace

void publish_restore_bytes(std::string_view bytes, std::string_view shape_reset) {
    int next = 1 - hold.active;
    std::size_t length = std::min(bytes.size(), TerminalHold::capacity);
    std::memcpy(hold.restore_bytes[next], bytes.data(), length);
    hold.restore_length[next] = static_cast<std::sig_atomic_t>(length);
    const std::size_t shape_at = shape_reset.empty() ? std::string_view::npos : bytes.rfind(shape_reset);
    const bool has_shape = shape_at != std::string_view::npos && shape_at + shape_reset.size() <= length;
    hold.shape_at[next] = has_shape ? static_cast<std::sig_atomic_t>(shape_at) : 0;
    hold.shape_length[next] = has_shape ? static_cast<std::sig_atomic_t>(shape_reset.size()) : 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.active = next;
}

void note_question_asked() {
    clock_gettime(CLOCK_MONOTONIC, &hold.question_time);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hold.question_pending = 1;
}

void note_question_answered() { hold.question_pending = 0; }

namespace {

void wake_the_wait() {
    if (hold.wake_pipe[1] >= 0) {
        (void)!::write(hold.wake_pipe[1], "w", 1);
    }
}

void on_fatal_signal(int number) {
    int saved_errno = errno;
    give_back_now();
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
        give_back_now();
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
        give_back_now();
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

}  // namespace

bool ignored_at_start(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool blocked_now(int number) {
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, number) == 1;
}

bool stops_allowed(int number) { return !ignored_at_start(number) && !blocked_now(number); }

namespace {

void set_handler(int number, void (*handler)(int), int flags, struct sigaction* before = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_ONSTACK;
    action.sa_mask = handler_mask();
    sigaction(number, &action, before);
}

// A signal ignored when the program started (nohup, `trap '' USR1`) stays
// ignored. The handler is set and the action before it read in one call,
// not two, and the action put back where it ignored the signal; the
// caller holds every signal meanwhile, and putting back SIG_IGN discards
// one that came in between, so that our handler never meets it.
void install_handler(int number, void (*handler)(int), int flags) {
    struct sigaction before {};
    set_handler(number, handler, flags, &before);
    if (before.sa_handler == SIG_IGN) {
        sigaction(number, &before, nullptr);
    }
}

}  // namespace

void install_signal_handlers() {
    sigset_t every_signal;
    sigset_t held_before;
    sigfillset(&every_signal);
    sigprocmask(SIG_BLOCK, &every_signal, &held_before);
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
    sigprocmask(SIG_SETMASK, &held_before, nullptr);
}

namespace {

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

void give_back_at_exit_now() { give_back_terminal(); }

// No signal tells a process that its group lost the foreground (the
// subshell that started it ended): a terminal held from the background is
// given back at once, to be taken again only in the foreground.
void give_back_if_in_background() {
    if (hold.held == 0 || hold.settings_fd < 0 || in_foreground(hold.settings_fd)) {
        return;  // the usual case, looked at without blocking anything
    }
    SignalsBlocked blocked;
    if (hold.held != 0 && !in_foreground(hold.settings_fd)) {
        give_back_now();
        hold.stopped = 1;
    }
}

}  // namespace

void note_dispositions_at_start() { broken_pipe_ignored_at_start = ignored_at_start(SIGPIPE); }

SystemError open_wake_pipe() {
    if (hold.wake_pipe[0] >= 0 || pipe2(hold.wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        return {};
    }
    return last_error();
}

int wake_descriptor() { return hold.wake_pipe[0]; }

SystemError hold_terminal(const HeldTerminal& terminal) {
    hold.settings_fd = terminal.settings_fd;
    hold.original = terminal.original;
    hold.raw = terminal.raw;
    hold.display_fd = terminal.display_fd;
    hold.keyboard_fd = terminal.keyboard_fd;
    hold.restore_fd = terminal.restore_fd;
    hold.restore_length[0] = 0;
    hold.restore_length[1] = 0;
    SignalsBlocked blocked;
    if (set_settings(terminal.settings_fd, hold.raw) != 0) {
        return last_error();
    }
    hold.settings_changed = true;
    hold.held = 1;
    return {};
}

void give_back_terminal() {
    SignalsBlocked blocked;
    give_back_now();
}

void release_terminal() {
    give_back_terminal();
    SignalsBlocked blocked;
    if (hold.restore_fd >= 0) {
        close(hold.restore_fd);
    }
    hold.restore_fd = -1;
    hold.display_fd = -1;
    hold.keyboard_fd = -1;
    hold.settings_changed = false;
}

SignalNews take_signal_news() {
    SignalNews news;
    if (hold.window_changed != 0) {
        hold.window_changed = 0;
        news.window_changed = true;
    }
    if (hold.continued != 0) {
        hold.continued = 0;
        news.continued = true;
    }
    return news;
}

SystemError wait_for_foreground(int fd) {
    while (!in_foreground(fd)) {
        if (!stop_until_continued()) {
            // What a read from the terminal gives an orphaned background job.
            return SystemError{EIO};
        }
    }
    return {};
}

SystemError take_terminal_back() {
    give_back_if_in_background();
    while (hold.stopped != 0) {
        if (const SystemError error = wait_for_foreground(hold.settings_fd)) {
            return error;
        }
        SignalsBlocked blocked;
        if (hold.stopped != 0 && in_foreground(hold.settings_fd)) {
            take_terminal_now();
        }
    }
    return {};
}

// The whole process group stops, as the terminal stops a job (`velmorax |
// tee log` stops whole); the handler gives the terminal back first.
void suspend_job() { kill(0, SIGTSTP); }

// The reader is gone and SIGPIPE did not end the run at the write: it was
// blocked, and then its default action ends the run now; or it was ignored
// at start (`trap '' PIPE`), and the run ends quietly with the status a
// shell gives that signal.
void end_by_broken_pipe() {
    if (!broken_pipe_ignored_at_start) {
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
        raise(SIGPIPE);
    }
    std::exit(128 + SIGPIPE);
}

void give_back_at_exit() {
    static const bool installed = std::atexit(give_back_at_exit_now) == 0;
    (void)installed;
}

}  // namespace platform
