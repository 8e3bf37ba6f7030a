/*
 * Drives an interactive bash or dash on a pseudo-terminal, with a temporary home directory and the
 * tested binary's directory first in PATH. The constructor prepares the files and options, start
 * launches the shell and waits for its first prompt, and type or run then sends command lines.
 * Waiting rests on counting the prompts in the output so far: prompts_seen_ is the number already
 * accounted for, and a wait ends once there are more.
 */
#include "support/job_shell.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void write_file(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Matches do not overlap: "aa" is counted twice in "aaaa". The part must not be empty, or the
// search would never move on.
std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace

JobShell::JobShell(Kind kind, PtyOptions options) : kind_(kind) {
    char pattern[] = "/tmp/velmorax-shell-XXXXXX";
    // mkdtemp fills in the X characters in place, which is why the pattern is a writable array and
    // not a pointer to a literal.
    if (const char* made = mkdtemp(pattern)) {
        home_ = made;
    }
    // The rc file sets the prompt; no history, no bracketed paste, no
    // terminal title: only what the shell must write reaches the terminal.
    const std::string rc = home_ + "/rc";
    write_file(rc, "PS1='" + std::string(prompt) + "'\nPS2=''\nunset PROMPT_COMMAND HISTFILE\ncd \"$HOME\"\n");
    write_file(home_ + "/inputrc", "set enable-bracketed-paste off\nset bell-style none\n");
    const std::string path_value = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
    options.environment.push_back("HOME=" + home_);
    // An interactive dash reads the file that ENV names; bash is given the same file through
    // --rcfile.
    options.environment.push_back("ENV=" + rc);
    options.environment.push_back("INPUTRC=" + home_ + "/inputrc");
    // Has to come before options.binary is replaced by the shell below, since the directory is
    // taken from the program's own path.
    options.environment.push_back("PATH=" + directory_of(options.binary) + ":" + path_value);
    options.capture_stderr = false;  // the shell's prompt goes to standard error
    if (kind_ == Kind::bash) {
        options.binary = "/bin/bash";
        options.arguments = {"--noprofile", "--rcfile", rc, "-i"};
    } else {
        options.binary = "/bin/dash";
        options.arguments = {"-i"};
    }
    run_.emplace(options);
}

JobShell::~JobShell() {
    // The programs are looked up from the shell's process id, so they are killed before the shell
    // is let go; the home directory is removed last.
    for (pid_t pid : programs()) {
        kill(pid, SIGKILL);
    }
    run_.reset();
    if (!home_.empty()) {
        std::string command = "rm -rf '" + home_ + "'";
        (void)!system(command.c_str());
    }
}

bool JobShell::start(std::string* why) {
    if (!run_->start(why)) {
        return false;
    }
    if (!wait_for_prompt()) {
        if (why != nullptr) {
            *why = "no prompt:\n" + run_->screen_dump();
        }
        return false;
    }
    return true;
}

std::size_t JobShell::prompts() const { return count_of(run_->output(), prompt); }

bool JobShell::wait_for_prompt(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (prompts() <= prompts_seen_) {
        if (Clock::now() >= deadline) {
            return false;
        }
        run_->pump(20ms);
    }
    // Takes the full count, not one more, so prompts that arrived together are used up by a single
    // wait.
    prompts_seen_ = prompts();
    return true;
}

void JobShell::type(std::string_view line) {
    // Counted before the line is sent, so that the next wait needs a newer prompt: with 3 in the
    // output now, it ends at the fourth.
    prompts_seen_ = prompts();
    run_->send(std::string(line) + "\r");
}

bool JobShell::run(std::string_view line, std::chrono::milliseconds timeout) {
    type(line);
    return wait_for_prompt(timeout);
}

std::vector<pid_t> JobShell::programs() const {
    return run_->pid() > 0 ? processes_named(run_->pid(), "velmorax") : std::vector<pid_t>{};
}

// Looks before it checks the deadline, so even a zero timeout gives one look. Returns the first
// process found, or -1 when time runs out.
pid_t JobShell::program(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::vector<pid_t> found = programs();
        if (!found.empty()) {
            return found.front();
        }
        if (Clock::now() >= deadline) {
            return -1;
        }
        run_->pump(5ms);
    }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string JobShell::home_file(std::string_view name) const {
    std::ifstream in(home_ + "/" + std::string(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testing_support
