#include "console/fatal_errors.h"

#include <array>
#include <new>
#include <thread>

#include "console/text_screen.h"

namespace console {

namespace {

struct ErrorMessage {
    int number;
    std::string_view text;
};

constexpr std::array error_messages{
    ErrorMessage{illegal_function_call, "Illegal function call"},
    ErrorMessage{overflow, "Overflow"},
    ErrorMessage{out_of_memory, "Out of memory"},
    ErrorMessage{division_by_zero, "Division by zero"},
    ErrorMessage{type_mismatch, "Type mismatch"},
    ErrorMessage{out_of_string_space, "Out of string space"},
    ErrorMessage{string_formula_too_complex, "String formula too complex"},
    ErrorMessage{input_past_end_of_file, "Input past end of file"},
    ErrorMessage{out_of_stack_space, "Out of stack space"},
    ErrorMessage{string_space_corrupt, "String space corrupt"},
};

constexpr std::string_view module_name = "VELMORAX";
constexpr std::string_view line_end = "\r\n";

void append_hex4(std::string& out, std::uint16_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(digits[(value >> shift) & 0xF]);
    }
}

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

int end_sequence(bool stopped_by_error_or_break, int exit_status) {
    const ConsoleDevices& devices = console_devices();
    if (stopped_by_error_or_break && devices.stdin_is_console && devices.stdout_is_console) {
        key_pause();
    }
    close_screen();
    if (devices.output != nullptr) {
        devices.output->flush();
    }
    return exit_status;
}

}  // namespace

CodeLocation code_location_of(const std::source_location& where) {
    // FNV-1a over the file's own name, so the address does not change with
    // the folder the program was built in.
    std::string_view file = where.file_name();
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261U;
    for (char c : file) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    const auto segment = static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
    const auto offset = static_cast<std::uint16_t>(where.line() * 16 + where.column());
    return CodeLocation{segment, offset};
}

void raise_error(int number, std::source_location where) {
    throw RunTimeError{number, code_location_of(where)};
}

std::string_view error_message(int number) {
    for (const ErrorMessage& message : error_messages) {
        if (message.number == number) {
            return message.text;
        }
    }
    return "Unprintable error";
}

std::string error_report(const RunTimeError& error) {
    std::string report;
    report.append(line_end);
    report.append(error_message(error.number));
    report.append(" in ");
    report.append("module ");
    report.append(module_name);
    report.append(" at address ");
    append_hex4(report, error.location.segment);
    report.push_back(':');
    append_hex4(report, error.location.offset);
    report.append(line_end);
    return report;
}

void break_program() {
    console_devices().keyboard->discard_waiting();
    write_to_standard_output("*Break*");
    throw ProgramStop{StopKind::user_break};
}

void end_program() { throw ProgramStop{StopKind::end}; }

int run_program(const std::function<void()>& application) {
    constexpr int error_status = 255;
    try {
        application();
        return end_sequence(false, 0);
    } catch (const ProgramStop& stop) {
        return end_sequence(stop.kind == StopKind::user_break, 0);
    } catch (const RunTimeError& error) {
        write_to_standard_output(error_report(error));
        return end_sequence(true, error_status);
    } catch (const std::bad_alloc&) {
        write_to_standard_output(error_report(RunTimeError{out_of_memory, {}}));
        return end_sequence(true, error_status);
    }
}

}  // namespace console
