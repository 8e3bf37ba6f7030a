#pragma once
// Ending the process: the last step of every way out of the program.

namespace platform {

class Process {
public:
    virtual ~Process() = default;
    // Puts the terminal back as it was found ahead of the end, so that what
    // is written to standard error next stands on a line of its own below
    // the last screen. Safe to call more than once; end does it too.
    virtual void give_back() = 0;
    // Ends the process with the 8-bit exit status, without unwinding the
    // stack: whatever must happen at the end is done before or inside end.
    [[noreturn]] virtual void end(int status) = 0;
    // Ends it as a write to a reader that has gone ends a filter: by
    // SIGPIPE, or, where SIGPIPE was ignored at start, with the status a
    // shell gives that signal (141).
    [[noreturn]] virtual void end_by_broken_pipe() = 0;
};

}  // namespace platform
