#pragma once
// Runs the real program under a pseudo-terminal, the way a user runs it in
// a terminal window: send it keys and signals, resize the window, hang up,
// and read back the screen through a real terminal emulator (libvterm).
//
//   testing_support::PtyRunner run;                 // 80x25, xterm-256color, C.UTF-8
//   ASSERT_TRUE(run.start());
//   ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue."));
//   run.send(testing_support::keys::enter);
//   ASSERT_TRUE(run.wait_for_row(19, "Selection is"));
//   run.send("5\r");
//   auto result = run.wait_exit();
//   ASSERT_TRUE(result && result->exited && result->status == 0);
//   EXPECT_EQ(run.settings_text(), run.settings_text_before());

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/terminal_emulator.h"

namespace testing_support {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds default_wait = 10s;

struct PtyOptions {
    int rows = 25;
    int columns = 80;
#ifdef VELMORAX_BINARY
    std::string binary = VELMORAX_BINARY;
#else
    std::string binary;
#endif
    std::vector<std::string> arguments;
    // TERM for the program; empty leaves TERM unset.
    std::string term = "xterm-256color";
    // LANG for the program (LC_ALL and LC_CTYPE are removed); empty leaves it unset.
    std::string lang = "C.UTF-8";
    // Further NAME=VALUE entries, in place of any inherited ones of the same names.
    std::vector<std::string> environment;
    // Standard input from this file instead of the terminal.
    std::optional<std::string> stdin_file;
    // Standard output to this file instead of the terminal (/dev/full too).
    std::optional<std::string> stdout_file;
    // Standard output to a pipe: one that the test reads (pipe_output()),
    // or one whose reader has already gone, as in `velmorax | true`.
    enum class Pipe : std::uint8_t { none, read_by_test, reader_gone };
    Pipe stdout_pipe = Pipe::none;
    // Standard input or output closed, as by `<&-` and `>&-`.
    bool close_stdin = false;
    bool close_stdout = false;
    // Standard error to a pipe (read with error_output()) so that sanitizer
    // reports do not land on the screen; false leaves it on the terminal.
    bool capture_stderr = true;
    // The terminal's settings at start; by default the kernel's own for a
    // new pseudo-terminal plus IUTF8, as a terminal window has them.
    std::optional<termios> settings;
    // Resource limits (RLIMIT_AS, RLIMIT_STACK, ...) set for the program.
    std::vector<std::pair<int, rlim_t>> limits;
    // Signals the program inherits as ignored, as under nohup or `trap ''`.
    std::vector<int> ignored_signals;
    // Bytes the terminal takes before the program starts: the user's own
    // state of it, such as a bar cursor ("\x1b[6 q").
    std::string terminal_setup;
    // The terminal answers queries (the cursor style, say); false: it stays
    // silent, as tmux and GNU screen do.
    bool answers_queries = true;
    // The pseudo-terminal is the program's controlling terminal; false: a
    // session of its own without one (setsid without TIOCSCTTY).
    bool controlling_terminal = true;
};

struct ExitResult {
    bool exited = false;  // ended by exit or return: `status` holds the status
    int status = 0;
    int signal = 0;       // ended by this signal otherwise
    friend bool operator==(const ExitResult&, const ExitResult&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitResult& result);

inline ExitResult exited_with(int status) { return ExitResult{true, status, 0}; }
inline ExitResult killed_by(int signal) { return ExitResult{false, 0, signal}; }

// Keys as an xterm sends them (normal cursor-key mode).
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view ctrl_c = "\x03";
inline constexpr std::string_view ctrl_t = "\x14";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view delete_key = "\x1b[3~";
inline constexpr std::string_view page_up = "\x1b[5~";
inline constexpr std::string_view page_down = "\x1b[6~";
inline constexpr std::string_view ctrl_left = "\x1b[1;5D";
inline constexpr std::string_view ctrl_right = "\x1b[1;5C";
inline constexpr std::string_view ctrl_home = "\x1b[1;5H";
inline constexpr std::string_view ctrl_end = "\x1b[1;5F";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f12 = "\x1b[24~";
}  // namespace keys

class PtyRunner {
public:
    explicit PtyRunner(PtyOptions options = {});
    ~PtyRunner();  // a program still running is killed
    PtyRunner(const PtyRunner&) = delete;
    PtyRunner& operator=(const PtyRunner&) = delete;

    // Starts the program; false (with the reason in `why`) when it cannot.
    bool start(std::string* why = nullptr);
    const PtyOptions& options() const { return options_; }
    pid_t pid() const { return pid_; }
    // Whether the process is still there (stopped counts): it is reaped
    // here once it has ended, and wait_exit then gives its end at once.
    bool running();
    // Whether it is stopped (by SIGTSTP, SIGTTIN, ...), from /proc.
    bool stopped() const;

    // Typing: bytes as the terminal sends them for keys.
    void send(std::string_view bytes);
    void send_signal(int signal);
    // The window changes size: the emulator follows and the program gets SIGWINCH.
    void resize(int rows, int columns);
    // The terminal goes away under the program (its window is closed).
    void hang_up();
    // As Ctrl+S and Ctrl+Q at the terminal: the program's output stops
    // flowing, and its writes block, until it is resumed.
    void suspend_output();
    void resume_output();
    // The terminal's reader stops reading (a terminal program that hangs):
    // the program's output fills the terminal's buffer and its writes
    // block, until reading resumes. Nothing is read meanwhile.
    void stop_reading() { reading_stopped_ = true; }
    void resume_reading() { reading_stopped_ = false; }
    // Whether a byte written on the program's side now reaches the reader:
    // the terminal's output is not left stopped. A NUL, which shows nothing.
    bool output_flows();

    // Reads what the program wrote within `timeout` into the emulator;
    // true when anything arrived.
    bool pump(std::chrono::milliseconds timeout = 0ms);
    // Waits until `condition` holds for the screen; false on timeout.
    bool wait_for(const std::function<bool(const TerminalEmulator&)>& condition,
                  std::chrono::milliseconds timeout = default_wait);
    // Waits until the text (UTF-8) appears anywhere on the screen.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = default_wait);
    // Waits until row `row` (1-based) contains the text.
    bool wait_for_row(int row, std::string_view text, std::chrono::milliseconds timeout = default_wait);
    // Waits until the program has written nothing for `quiet`.
    void settle(std::chrono::milliseconds quiet = 200ms, std::chrono::milliseconds timeout = default_wait);
    // Waits for the program to end, reading its output meanwhile.
    std::optional<ExitResult> wait_exit(std::chrono::milliseconds timeout = default_wait);

    const TerminalEmulator& screen() const { return emulator_; }
    // Everything the program wrote to the terminal, and to standard error.
    const std::string& output() const { return output_; }
    const std::string& error_output() const { return error_output_; }
    // What reached the pipe of Pipe::read_by_test.
    const std::string& pipe_output() const { return pipe_output_; }
    // The bytes waiting in the terminal's input for whoever reads it next
    // (the shell, once the program has ended); they are taken.
    std::string take_pending_input();
    // The screen as text, one line per row, for failure messages.
    std::string screen_dump() const;

    // The terminal's settings now and before the program started.
    termios settings() const;
    const termios& settings_before() const { return settings_before_; }
    // The same in the form of `stty -g`.
    std::string settings_text() const;
    std::string settings_text_before() const;

private:
    void read_available();
    void reap(bool block);

    PtyOptions options_;
    TerminalEmulator emulator_;
    int master_ = -1;
    int slave_ = -1;  // kept open to read the settings even after the program ended
    int error_pipe_ = -1;
    int output_pipe_ = -1;  // Pipe::read_by_test
    pid_t pid_ = -1;
    bool reading_stopped_ = false;
    std::optional<ExitResult> result_;
    termios settings_before_{};
    std::string output_;
    std::string error_output_;
    std::string pipe_output_;
};

// A process's state letter from /proc (R, S, T, t, Z, ...); 0 once it is gone.
char process_state(pid_t pid);
// The processes of the session `session` whose command name is `name`.
std::vector<pid_t> processes_named(pid_t session, std::string_view name);

// `stty -g` form of terminal settings.
std::string settings_text(const termios& settings);

}  // namespace testing_support
