#pragma once
// The run of the application and its three ways out.
//
// run_program wraps the whole application. Every way out performs the end
// sequence (the key pause after an error or a break, close_screen, the
// output stream flushed) and then ends the process through the devices'
// process. The orderly end does so where it is called, without unwinding;
// a break throws ProgramStop and a run-time error RunTimeError, and
// run_program finishes both.

namespace console {

class Console;

// The unwinding of a break, from line input up to run_program.
struct ProgramStop {};

[[noreturn]] void break_program(Console& console);
[[noreturn]] void end_program(Console& console);

// Runs the application under the error state on an open console. The end
// of the application's statements is the orderly end.
[[noreturn]] void run_program(Console& console, void (*application)(Console&));

}  // namespace console
