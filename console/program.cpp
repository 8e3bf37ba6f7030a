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

// The report, "*Break*" and the key pause always go to standard output.
// A redirected stream takes the bytes as they are; on the screen a CR LF
// pair is one line end, so that the pause sits one empty row below the
// report rather than two.
void write_to_standard_output(std::string_view text) {
    const ConsoleDevices& devices = console_devices();
    if (!devices.stdout_is_console) {
        if (devices.output != nullptr) {
            devices.output->write(text);
        }
        return;
    }
    for (;;) {
        const std::size_t end = text.find(line_end);
        put_chars(text.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        new_line();
        text.remove_prefix(end + line_end.size());
    }
}

void key_pause() {
    const ConsoleDevices& devices = console_devices();
    write_to_standard_output(line_end);
    write_to_standard_output("Hit any key to return to system");
    flush_screen();
    // Keys hit during the report would otherwise end the pause unseen.
    std::this_thread::sleep_for(devices.key_pause_delay);
    devices.keyboard->discard_waiting();
    (void)devices.keyboard->read_key();
    devices.keyboard->discard_waiting();
    write_to_standard_output(line_end);
}

[[noreturn]] void end_process(int exit_status) {
    console_devices().process->end(exit_status);
    // Not reached: no override of end returns, but a virtual call is not
    // known to be one that never returns.
    std::abort();
}

// Shared by every way out. The process ends inside it, so nothing after the
// call runs: what must be given back is given back here or by the process.
[[noreturn]] void end_sequence(bool stopped_by_error_or_break, int exit_status) {
    const ConsoleDevices& devices = console_devices();
    if (stopped_by_error_or_break && devices.stdin_is_console && devices.stdout_is_console) {
        key_pause();
    }
    close_screen();
    if (devices.output != nullptr) {
        devices.output->flush();
    }
    end_process(exit_status);
}

constexpr int error_status = 255;

// Storage may run out again while the report or the key pause is shown;
// the process's end then gives the terminal back as on any other way out.
[[noreturn]] void report_and_end(const RunTimeError& error) {
    try {
        write_to_standard_output(report_text(error).view());
        end_sequence(true, error_status);
    } catch (const std::bad_alloc&) {
        end_process(error_status);
    }
}

}  // namespace

void break_program() {
    console_devices().keyboard->discard_waiting();
    write_to_standard_output("*Break*");
    throw ProgramStop{};
}

void end_program() { end_sequence(false, 0); }

void run_program(void (*application)()) {
    try {
        application();
    } catch (const ProgramStop&) {
        end_sequence(true, 0);
    } catch (const RunTimeError& error) {
        report_and_end(error);
    } catch (const std::bad_alloc&) {
        report_and_end(site_error(ErrorSite::storage_exhausted));
    }
    end_program();
}

}  // namespace console
