#include "console/program.h"

#include <cstdlib>
#include <new>
#include <string_view>
#include <thread>

#include "console/fatal_errors.h"
#include "console/text_screen.h"

namespace console {

namespace {

constexpr std::string_view line_end = "\r\n";

void key_pause(Console& console) {
    console.write_standard_output(line_end);
    console.write_standard_output("Hit any key to return to system");
    console.flush();
    // Keys hit during the report would otherwise end the pause unseen.
    std::this_thread::sleep_for(console.key_pause_delay());
    platform::Keyboard& keyboard = console.keyboard();
    keyboard.discard_waiting();
    (void)keyboard.read_key();
    keyboard.discard_waiting();
    console.write_standard_output(line_end);
}

[[noreturn]] void end_process(Console& console, int exit_status) {
    console.process().end(exit_status);
    // Not reached: no override of end returns, but a virtual call is not
    // known to be one that never returns.
    std::abort();
}

// Shared by every way out. The process ends inside it, so nothing after the
// call runs: what must be given back is given back here or by the process.
[[noreturn]] void end_sequence(Console& console, bool stopped_by_error_or_break, int exit_status) {
    if (stopped_by_error_or_break && console.shows_key_pause()) {
        key_pause(console);
    }
    console.close_screen();
    end_process(console, exit_status);
}

constexpr int error_status = 255;

// Storage may run out again while the report or the key pause is shown;
// the process's end then gives the terminal back as on any other way out.
[[noreturn]] void report_and_end(Console& console, const RunTimeError& error) {
    try {
        console.write_standard_output(report_text(error).view());
        end_sequence(console, true, error_status);
    } catch (const std::bad_alloc&) {
        end_process(console, error_status);
    }
}

}  // namespace

void break_program(Console& console) {
    console.keyboard().discard_waiting();
    console.write_standard_output("*Break*");
    throw ProgramStop{};
}

void end_program(Console& console) { end_sequence(console, false, 0); }

void run_program(Console& console, void (*application)(Console&)) {
    try {
        application(console);
    } catch (const ProgramStop&) {
        end_sequence(console, true, 0);
    } catch (const RunTimeError& error) {
        report_and_end(console, error);
    } catch (const std::bad_alloc&) {
        report_and_end(console, site_error(ErrorSite::storage_exhausted));
    }
    end_program(console);
}

}  // namespace console
