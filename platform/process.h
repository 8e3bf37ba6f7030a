#pragma once
// Ending the process: the last step of every way out of the program.

namespace platform {

class Process {
public:
    virtual ~Process() = default;
    // Ends the process with the 8-bit exit status, without unwinding the
    // stack: whatever must happen at the end is done before or inside end.
    [[noreturn]] virtual void end(int status) = 0;
};

}  // namespace platform
