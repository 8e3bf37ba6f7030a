#pragma once
// The run of the application and its three ways out, and the end of a run
// that the system fails.
//
// run_program wraps the whole application. Every way out performs the end
// sequence (the key pause after an error or a break, close_screen, the
// output stream brought up to date) and then ends the process through the
// devices' process. The orderly end does so where it is called, without
// unwinding; a break throws ProgramStop and a run-time error RunTimeError,
// and run_program finishes both.
//
// A write of standard output that fails throws OutputFailure from wherever
// it happens, the end sequence included: the rest of the run would be lost
// unseen, so run_program ends it at once, without a key pause or a last
// paint, giving the terminal back, then the reason on standard error and
// status 255 (or as by SIGPIPE when the reader has gone).

#include <string_view>

#include "console/output_failure.h"
#include "platform/keyboard.h"
#include "platform/system_error.h"

namespace console {

class Console;

// The unwinding of a break, from line input up to run_program.
struct ProgramStop {};

// `what_failed` ("velmorax: cannot read standard input: "), the system's
// reason and a line end, to standard error.
void report_system_failure(Console& console, std::string_view what_failed, platform::SystemError error);

// "*Break*" after the line, the keys still queued thrown away, and the
// unwinding to run_program.
[[noreturn]] void break_program(Console& console, platform::Keyboard& keyboard);
[[noreturn]] void end_program(Console& console);

// Runs the application under the error state on an open console. The end
// of the application's statements is the orderly end.
[[noreturn]] void run_program(Console& console, void (*application)(Console&));

}  // namespace console
