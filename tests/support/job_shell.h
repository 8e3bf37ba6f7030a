#pragma once
// An interactive job-control shell (bash or dash) as the session leader of
// a pseudo-terminal, for typing what a user types around the program:
// `velmorax &`, `(velmorax &)`, `kill -TSTP %1`, `bg`, `fg`. It runs with a
// private home and rc file and a fixed prompt; the program's directory
// comes first on PATH, so `velmorax` is the binary under test.
//
//   testing_support::JobShell shell(testing_support::JobShell::Kind::dash);
//   ASSERT_TRUE(shell.start());
//   shell.type("velmorax 2>err");
//   ASSERT_TRUE(shell.terminal().wait_for_text("Press <ENTER> to continue."));
//   ... kill(shell.program(), SIGTSTP); shell.wait_for_prompt(); shell.run("bg");

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_runner.h"

namespace testing_support {

class JobShell {
public:
    enum class Kind { bash, dash };
    static constexpr std::string_view prompt = "[shell]$ ";

    explicit JobShell(Kind kind, PtyOptions options = {});
    ~JobShell();
    JobShell(const JobShell&) = delete;
    JobShell& operator=(const JobShell&) = delete;

    // Starts the shell and waits for its first prompt.
    bool start(std::string* why = nullptr);

    // Types a line and Enter, and waits for the next prompt; false when none came.
    bool run(std::string_view line, std::chrono::milliseconds timeout = default_wait);
    // Types a line and Enter without waiting (a program that takes the terminal).
    void type(std::string_view line);
    // Waits for a prompt after the last line typed or waited for.
    bool wait_for_prompt(std::chrono::milliseconds timeout = default_wait);
    // How many prompts the shell has shown.
    std::size_t prompts() const;

    // The program's processes (`velmorax`) in the shell's session, oldest first.
    std::vector<pid_t> programs() const;
    // The one program started, once it is there; -1 when none is.
    pid_t program(std::chrono::milliseconds timeout = default_wait);

    // The file in the shell's home (its working directory) as it is now.
    std::string home_file(std::string_view name) const;
    const std::string& home() const { return home_; }

    PtyRunner& terminal() { return *run_; }

private:
    Kind kind_;
    std::string home_;
    std::optional<PtyRunner> run_;
    std::size_t prompts_seen_ = 0;
};

}  // namespace testing_support
