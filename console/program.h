#pragma once
// The run of the application and its three ways out.
//
// run_program wraps the whole application. A run-time error (RunTimeError)
// is turned into the error report; end_program and break_program throw
// ProgramStop. Every way out then performs the end sequence: the key pause
// after an error or a break, close_screen, and the output stream flushed.

#include <cstdint>
#include <functional>

namespace console {

enum class StopKind : std::uint8_t { end, user_break };

struct ProgramStop {
    StopKind kind = StopKind::end;
};

[[noreturn]] void break_program();
[[noreturn]] void end_program();

// Runs the application under the error state: the screen must already be
// open. Catches every way out, writes what it writes, performs the end
// sequence and returns the exit status.
int run_program(const std::function<void()>& application);

}  // namespace console
