#include "console/program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/run_time_errors.h"

namespace console {

namespace {

constexpr std::string_view line_end = "\r\n";

void key_pause(Console& console, const ConsoleDevices& devices) {
    console.write_standard_output(line_end);
    console.write_standard_output("Hit any key to return to system");
    console.flush();
    // Keys hit during the report would otherwise end the pause unseen.
    std::this_thread::sleep_for(devices.key_pause_delay);
    platform::Keyboard& keyboard = *devices.keyboard;
    keyboard.discard_waiting();
    (void)keyboard.read_key();
    keyboard.discard_waiting();
    console.write_standard_output(line_end);
}

[[noreturn]] void end_process(platform::Process& process, int exit_status) {
    process.end(exit_status);
    // Not reached: no override of end returns, but a virtual call is not
    // known to be one that never returns.
    std::abort();
}

// Shared by every way out. The process ends inside it, so nothing after the
// call runs: what must be given back is given back here or by the process.
// The pause is shown only when both streams are the terminal.
[[noreturn]] void end_sequence(Console& console, const ConsoleDevices& devices, bool shows_key_pause,
                               bool stopped_by_error_or_break, int exit_status) {
    if (stopped_by_error_or_break && shows_key_pause) {
        key_pause(console, devices);
    }
    console.close_screen();
    end_process(*devices.process, exit_status);
}

constexpr int error_status = 255;

// Storage may run out again while the report or the key pause is shown;
// the process's end then gives the terminal back as on any other way out.
[[noreturn]] void report_and_end(Console& console, const ConsoleDevices& devices, bool shows_key_pause,
                                 const RunTimeError& error) {
    try {
        console.write_standard_output(report_text(error).view());
        end_sequence(console, devices, shows_key_pause, true, error_status);
    } catch (const std::bad_alloc&) {
        end_process(*devices.process, error_status);
    }
}

}  // namespace

void break_program(Console& console, platform::Keyboard& keyboard) {
    keyboard.discard_waiting();
    console.write_standard_output("*Break*");
    throw ProgramStop{};
}

void end_program(Console& console) { end_sequence(console, console.devices_, console.shows_key_pause_, false, 0); }

namespace {

[[noreturn]] void run_to_an_end(Console& console, const ConsoleDevices& devices, bool shows_key_pause,
                                void (*application)(Console&)) {
    try {
        application(console);
    } catch (const ProgramStop&) {
        end_sequence(console, devices, shows_key_pause, true, 0);
    } catch (const RunTimeError& error) {
        report_and_end(console, devices, shows_key_pause, error);
    } catch (const std::bad_alloc&) {
        report_and_end(console, devices, shows_key_pause, site_error(ErrorSite::storage_exhausted));
    }
    end_sequence(console, devices, shows_key_pause, false, 0);
}

// The terminal is given back before the reason is written, so that on a
// terminal it stands on a line of its own below the last screen.
[[noreturn]] void end_for_failed_output(Console& console, platform::Process& process, platform::SystemError error) {
    if (error.number == EPIPE) {
        process.end_by_broken_pipe();
    }
    process.give_back();
    report_system_failure(console, "velmorax: cannot write standard output: ", error);
    end_process(process, error_status);
}

}  // namespace

void report_system_failure(Console& console, std::string_view what_failed, platform::SystemError error) {
    console.write_standard_error(what_failed);
    console.write_standard_error(std::strerror(error.number));
    console.write_standard_error("\n");
}

void run_program(Console& console, void (*application)(Console&)) {
    try {
        run_to_an_end(console, console.devices_, console.shows_key_pause_, application);
    } catch (const OutputFailure& failure) {
        end_for_failed_output(console, *console.devices_.process, failure.error);
    }
}

}  // namespace console
