/*
 * Starts a program on a fresh pseudo-terminal, types into it and signals it, and feeds what it
 * writes to an in-process terminal emulator whose screen can be waited on. start() opens the
 * terminal and forks the child; after that the waiting calls loop over pump(), which polls and
 * hands over to read_available(). There is no reader thread, so output moves only while one of
 * these calls runs. The end of the program is collected once, by reap(), into result_, on which
 * running(), stopped() and wait_exit() rely. The test keeps its own slave descriptor to read the
 * terminal's settings and control its output. Two helpers at the end read process details from
 * /proc.
 */
#include "support/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Tells whether an inherited entry must be left out of the child's environment. The fixed names go
// even when nothing takes their place, so the caller's locale or window size cannot leak into a
// run.
bool environment_entry_replaced(std::string_view entry, const std::vector<std::string>& given) {
    // TMUX and STY: a suite run inside tmux or GNU screen tries the terminal it makes, not theirs.
    for (std::string_view name : {"TERM=", "LANG=", "LC_ALL=", "LC_CTYPE=", "COLUMNS=", "LINES=", "ESCDELAY=", "TMUX=", "STY=", "TERMINFO="}) {
        if (entry.starts_with(name)) {
            return true;
        }
    }
    for (const std::string& replacement : given) {
        // The '=' stays in the compared prefix: a given "TZ=UTC" yields "TZ=", which drops the
        // inherited TZ but keeps TZDIR. Given entries must therefore have the form NAME=VALUE;
        // without '=' the prefix is empty and matches everything.
        const std::size_t equals = replacement.find('=');
        if (entry.starts_with(std::string_view(replacement).substr(0, equals + 1))) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> child_environment(const PtyOptions& options) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!environment_entry_replaced(*entry, options.environment)) {
            entries.emplace_back(*entry);
        }
    }
    if (!options.term.empty()) {
        entries.push_back("TERM=" + options.term);
    }
    if (!options.lang.empty()) {
        entries.push_back("LANG=" + options.lang);
    }
    entries.insert(entries.end(), options.environment.begin(), options.environment.end());
    return entries;
}

// Builds the null-terminated array that execve expects. The pointers lead into the strings
// themselves, so the vector passed in must outlive the result and must not grow or change
// meanwhile.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, before exec: what the options ask of the program's start.
void apply_start_conditions(const PtyOptions& options) {
    // Soft and hard limit get the same value, so an unprivileged program cannot raise it again.
    for (const auto& [resource, value] : options.limits) {
        rlimit limit{value, value};
        setrlimit(static_cast<__rlimit_resource>(resource), &limit);
    }
    // An ignored signal stays ignored across execve, whereas a handler would be reset. This has to
    // run after the child's loop that sets the signals to SIG_DFL, which would undo it.
    for (int number : options.ignored_signals) {
        signal(number, SIG_IGN);
    }
}

// Time left until the deadline, cut to whole milliseconds and never below zero: poll takes a
// negative timeout as "wait forever". With 0.4 ms left the result is 0, a poll that does not wait.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : 0ms;
}

}  // namespace

// exited_with(3) prints as "exit status 3", killed_by(9) as "killed by signal 9 (Killed)" in the C
// locale.
std::ostream& operator<<(std::ostream& out, const ExitResult& result) {
    if (result.exited) {
        return out << "exit status " << result.status;
    }
    return out << "killed by signal " << result.signal << " (" << strsignal(result.signal) << ")";
}

std::string settings_text(const termios& settings) {
    char part[32];
    std::snprintf(part, sizeof part, "%x:%x:%x:%x", static_cast<unsigned>(settings.c_iflag),
                  static_cast<unsigned>(settings.c_oflag), static_cast<unsigned>(settings.c_cflag),
                  static_cast<unsigned>(settings.c_lflag));
    std::string text = part;
    for (cc_t c : settings.c_cc) {
        std::snprintf(part, sizeof part, ":%x", static_cast<unsigned>(c));
        text += part;
    }
    return text;
}

// The emulator takes its size from options_, not from the parameter, which has been moved from by
// then. This needs options_ to be declared before emulator_ in the class.
PtyRunner::PtyRunner(PtyOptions options)
    : options_(std::move(options)), emulator_(options_.rows, options_.columns, true) {
    // Replies the setup bytes provoke are thrown away here; otherwise they would later reach the
    // program as if typed.
    emulator_.feed(options_.terminal_setup);
    (void)emulator_.take_replies();
}

PtyRunner::~PtyRunner() {
    // running() reaps a program that has already ended, so the kill cannot hit a process that has
    // since been given the same pid. The blocking reap then leaves no zombie behind.
    if (running()) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    for (int fd : {master_, slave_, error_pipe_, output_pipe_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool PtyRunner::start(std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why != nullptr) {
            *why = what + ": " + std::strerror(errno);
        }
        return false;
    };
    // The size is set as the terminal is created, so the program finds it at its first query and
    // needs no SIGWINCH.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        return fail("openpty");
    }
    // The program must not inherit the master: with a copy of it open in the child, closing ours
    // in hang_up() would not hang up the terminal. The copies that dup2 makes for the standard
    // streams do not carry this flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios settings{};
    if (options_.settings) {
        settings = *options_.settings;
    } else {
        tcgetattr(slave_, &settings);
        settings.c_iflag |= IUTF8;
    }
    tcsetattr(slave_, TCSANOW, &settings);
    // Read back from the terminal, not copied from the request, so later comparisons start from
    // what the kernel actually stored.
    tcgetattr(slave_, &settings_before_);

    int error_pipe[2] = {-1, -1};
    if (options_.capture_stderr && pipe2(error_pipe, O_CLOEXEC) != 0) {
        return fail("pipe");
    }
    int input_fd = slave_;
    int output_fd = slave_;
    if (options_.stdin_file) {
        input_fd = open(options_.stdin_file->c_str(), O_RDONLY | O_CLOEXEC);
        if (input_fd < 0) {
            return fail("open " + *options_.stdin_file);
        }
    }
    if (options_.stdout_file) {
        output_fd = open(options_.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output_fd < 0) {
            return fail("open " + *options_.stdout_file);
        }
    } else if (options_.stdout_pipe != PtyOptions::Pipe::none) {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return fail("pipe");
        }
        output_fd = ends[1];
        // With the read end closed before the fork, the program's first write already meets a
        // broken pipe (SIGPIPE, or EPIPE if that is ignored).
        if (options_.stdout_pipe == PtyOptions::Pipe::reader_gone) {
            close(ends[0]);
        } else {
            output_pipe_ = ends[0];
            // Only the test's end is non-blocking, since read_available() reads until nothing is
            // left. The program's end keeps blocking writes, as in an ordinary pipeline.
            fcntl(output_pipe_, F_SETFL, O_NONBLOCK);
        }
    }

    // Everything the child needs is prepared before fork.
    std::vector<std::string> arguments{options_.binary};
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<std::string> environment = child_environment(options_);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);
    int error_fd = options_.capture_stderr ? error_pipe[1] : slave_;

    pid_ = fork();
    if (pid_ < 0) {
        return fail("fork");
    }
    if (pid_ == 0) {
        // The child: a session of its own with the pseudo-terminal as its
        // controlling terminal, and default signal handling.
        setsid();
        // Only a session leader without a controlling terminal can take one, so this has to follow
        // setsid.
        if (options_.controlling_terminal) {
            ioctl(slave_, TIOCSCTTY, 0);
        }
        dup2(input_fd, STDIN_FILENO);
        dup2(output_fd, STDOUT_FILENO);
        dup2(error_fd, STDERR_FILENO);
        // Closing comes after the dup2 calls, which would otherwise open the descriptors again.
        if (options_.close_stdin) {
            close(STDIN_FILENO);
        }
        if (options_.close_stdout) {
            close(STDOUT_FILENO);
        }
        // Ignored signals pass through fork and execve, so without this the program would depend
        // on how the test suite was started. The calls for SIGKILL and SIGSTOP fail, without
        // effect.
        for (int number = 1; number < NSIG; ++number) {
            signal(number, SIG_DFL);
        }
        // The blocked-signal mask is inherited across execve too, and is emptied for the same
        // reason.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        apply_start_conditions(options_);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. start() has returned true in the parent by then, so a
        // missing binary shows up as exit status 127 from wait_exit(). _exit skips the exit
        // handlers and stream buffers copied from the test process.
        _exit(127);
    }
    // The child has its own copies by now. slave_ stays open on purpose: while a slave descriptor
    // exists, reading the master after the program's end gives EAGAIN and not EIO.
    if (input_fd != slave_) {
        close(input_fd);
    }
    if (output_fd != slave_) {
        close(output_fd);
    }
    if (options_.capture_stderr) {
        close(error_pipe[1]);
        error_pipe_ = error_pipe[0];
        fcntl(error_pipe_, F_SETFL, O_NONBLOCK);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
    return true;
}

// A write may take only part of the bytes, so the loop drops what was accepted and goes on with
// the rest. EINTR simply tries again; other errors give up silently, and after hang_up() nothing
// is sent.
void PtyRunner::send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // The program is not reading: keep its output flowing meanwhile.
            pump(10ms);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

// Reaps first, so a program that has ended but was not yet waited for does not count as running.
// False before start() as well.
bool PtyRunner::running() {
    reap(false);
    return pid_ > 0 && !result_;
}

bool PtyRunner::stopped() const {
    const char state = pid_ > 0 && !result_ ? process_state(pid_) : 0;
    return state == 'T' || state == 't';
}

// Reaches the one process pid_, not its process group, unlike a Ctrl+C typed at the terminal.
void PtyRunner::send_signal(int signal) {
    if (running()) {
        kill(pid_, signal);
    }
}

// Output already written was laid out for the old size, so it is pumped into the emulator first.
// The emulator then changes before the kernel does, so that the redraw answering SIGWINCH meets a
// screen of the new size.
void PtyRunner::resize(int rows, int columns) {
    pump();
    emulator_.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0) {
        ioctl(master_, TIOCSWINSZ, &size);
    }
}

// Collects pending output first, as it cannot be read once the master is closed. Setting master_
// to -1 turns later sends and terminal reads into no-ops.
void PtyRunner::hang_up() {
    pump();
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

void PtyRunner::suspend_output() { tcflow(slave_, TCOOFF); }

bool PtyRunner::output_flows() {
    const std::size_t before = output_.size();
    // A descriptor of its own that never blocks: on stopped output a write waits.
    const char* name = slave_ >= 0 ? ttyname(slave_) : nullptr;
    // The terminal is opened anew by name because O_NONBLOCK belongs to the open file description:
    // set on slave_ or a duplicate, it would also change the program's standard streams. O_NOCTTY
    // keeps the test from acquiring the terminal as its own.
    const int fd = name != nullptr ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    const bool written = fd >= 0 && write(fd, "", 1) == 1;
    if (fd >= 0) {
        close(fd);
    }
    if (!written) {
        return false;
    }
    const auto deadline = Clock::now() + 500ms;
    while (output_.size() == before && Clock::now() < deadline) {
        pump(10ms);
    }
    return output_.size() > before;
}

void PtyRunner::resume_output() { tcflow(slave_, TCOON); }

// Empties each descriptor until a read gives nothing, which relies on their being non-blocking.
// stop_reading() holds back only the terminal; the two pipes are still read.
void PtyRunner::read_available() {
    char buffer[16384];
    if (master_ >= 0 && !reading_stopped_) {
        for (;;) {
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            std::string_view bytes(buffer, static_cast<std::size_t>(n));
            output_.append(bytes);
            emulator_.feed(bytes);
            // Taken even when the terminal is to stay silent, so that unanswered replies do not
            // pile up in the emulator.
            std::string replies = emulator_.take_replies();
            if (options_.answers_queries && !replies.empty()) {
                (void)!write(master_, replies.data(), replies.size());
            }
        }
    }
    for (auto [fd, text] : {std::pair{error_pipe_, &error_output_}, std::pair{output_pipe_, &pipe_output_}}) {
        while (fd >= 0) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            text->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

bool PtyRunner::pump(std::chrono::milliseconds timeout) {
    // The three buffers only grow, so comparing their total size before and after shows whether
    // anything arrived.
    std::size_t before = output_.size() + error_output_.size() + pipe_output_.size();
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {reading_stopped_ ? -1 : master_, error_pipe_, output_pipe_}) {
        if (fd >= 0) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    if (count > 0 && poll(fds, count, static_cast<int>(timeout.count())) > 0) {
        read_available();
    } else if (count == 0 && timeout.count() > 0) {
        // With no descriptor left to poll, sleeping out the timeout keeps the waiting loops from
        // spinning.
        usleep(static_cast<useconds_t>(timeout.count()) * 1000);
    }
    return output_.size() + error_output_.size() + pipe_output_.size() > before;
}

// The condition is tested at least once, even with a zero timeout, and once more after the last
// slice. Slices of at most 20 ms mean a condition that depends on something besides the screen is
// also noticed soon.
bool PtyRunner::wait_for(const std::function<bool(const TerminalEmulator&)>& condition,
                         std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pump();
        if (condition(emulator_)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pump(std::min(remaining(deadline), std::chrono::milliseconds(20)));
    }
}

bool PtyRunner::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
    return wait_for([&](const TerminalEmulator& screen) { return screen.find_text(text).has_value(); },
                    timeout);
}

bool PtyRunner::wait_for_row(int row, std::string_view text, std::chrono::milliseconds timeout) {
    return wait_for(
        [&](const TerminalEmulator& screen) { return screen.row_text(row).find(text) != std::string::npos; },
        timeout);
}

// Each arrival starts the quiet period afresh: with quiet at 200 ms and output after 150 ms, the
// wait goes on for up to another 200 ms. The overall timeout ends it for a program that never
// falls silent.
void PtyRunner::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && pump(std::min(quiet, remaining(deadline)))) {
    }
}

// Stores the end of the program once; later calls return early, because a reaped pid may belong to
// another process. Without WUNTRACED, waitpid does not report a stop, so a stopped program still
// counts as running. When waitpid returns 0 or -1, result_ stays empty.
void PtyRunner::reap(bool block) {
    if (pid_ <= 0 || result_) {
        return;
    }
    int status = 0;
    pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (done != pid_) {
        return;
    }
    if (WIFEXITED(status)) {
        result_ = exited_with(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        result_ = killed_by(WTERMSIG(status));
    }
}

// On timeout the program is left as it is and nullopt is returned, so the caller may wait again.
// Pumping between the checks matters: a program blocked on a full terminal buffer could never end.
std::optional<ExitResult> PtyRunner::wait_exit(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        reap(false);
        if (result_) {
            // What it wrote last is still in the terminal's buffer.
            while (pump(20ms)) {
            }
            return result_;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        pump(std::min(remaining(deadline), std::chrono::milliseconds(10)));
    }
}

std::string PtyRunner::screen_dump() const {
    std::string dump;
    for (int row = 1; row <= emulator_.rows(); ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number;
        dump += emulator_.row_text_trimmed(row);
        dump += '\n';
    }
    return dump;
}

// Before a successful start() there is no terminal, and the result is all zeros.
termios PtyRunner::settings() const {
    termios now{};
    if (slave_ >= 0) {
        tcgetattr(slave_, &now);
    }
    return now;
}

std::string PtyRunner::take_pending_input() {
    std::string pending;
    termios kept{};
    if (slave_ < 0 || tcgetattr(slave_, &kept) != 0) {
        return pending;
    }
    // Read as a raw reader would: in canonical mode a line not yet ended
    // could not be read at all.
    termios raw = kept;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // With both at zero a read returns 0 at once when no input is left, which ends the loop below;
    // a minimum of 1 would block there.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps the waiting input; TCSAFLUSH would discard the very bytes to be read.
    tcsetattr(slave_, TCSANOW, &raw);
    char buffer[256];
    for (ssize_t n = 0; (n = read(slave_, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    tcsetattr(slave_, TCSANOW, &kept);
    return pending;
}

std::string PtyRunner::settings_text() const { return testing_support::settings_text(settings()); }

std::string PtyRunner::settings_text_before() const { return testing_support::settings_text(settings_before_); }

}  // namespace testing_support

namespace testing_support {

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t name_end = line.rfind(')');
    // The state follows the last ')' and a blank: in "42 (a) b) S 1" that gives S. For a process
    // that is gone the line is empty, no ')' is found and the result is 0.
    return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : 0;
}

// Matches the name as /proc gives it, which Linux cuts to 15 characters, so a longer name finds
// nothing. The result is in the order readdir delivers.
std::vector<pid_t> processes_named(pid_t session, std::string_view name) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only fully numeric directory names are processes: "self" stops strtol at its first
        // letter and is skipped.
        if (*end != '\0' || pid <= 0) {
            continue;
        }
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name_start = line.find('(');
        const std::size_t name_end = line.rfind(')');
        // A process may end between the directory listing and this read; its line is then empty
        // and it is passed over.
        if (name_start == std::string::npos || name_end == std::string::npos || name_end < name_start) {
            continue;
        }
        // After the name: state, parent, process group, session.
        std::istringstream rest(line.substr(name_end + 2));
        char state = 0;
        long parent = 0;
        long group = 0;
        long its_session = 0;
        rest >> state >> parent >> group >> its_session;
        // Zombies are left out: they have ended and only wait for their parent to collect them.
        if (its_session == session && line.substr(name_start + 1, name_end - name_start - 1) == name &&
            state != 'Z') {
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return found;
}

}  // namespace testing_support
