#include "console/fatal_errors.h"

#include <algorithm>
#include <array>
#include <new>
#include <thread>
#include <utility>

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
    ErrorMessage{device_io_error, "Device I/O error"},
    ErrorMessage{input_past_end_of_file, "Input past end of file"},
    ErrorMessage{out_of_stack_space, "Out of stack space"},
    ErrorMessage{string_space_corrupt, "String space corrupt"},
};

constexpr std::string_view module_name = "VELMORAX";
constexpr std::string_view line_end = "\r\n";

struct ProgramState {
    std::function<void()> module_reset;
};

ProgramState& program_state() {
    static ProgramState state;
    return state;
}

// The report built in place, so that it can still be written when no
// storage can be had ("Out of memory").
struct ReportText {
    std::array<char, 128> text{};
    std::size_t length = 0;

    void append(std::string_view piece) {
        const std::size_t count = std::min(piece.size(), text.size() - length);
        std::copy_n(piece.begin(), count, text.begin() + static_cast<std::ptrdiff_t>(length));
        length += count;
    }
    void append_hex4(std::uint16_t value) {
        constexpr std::string_view digits = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) {
            append(digits.substr((value >> shift) & 0xF, 1));
        }
    }
    std::string_view view() const { return {text.data(), length}; }
};

ReportText report_text(const RunTimeError& error) {
    ReportText report;
    report.append(line_end);
    report.append(error_message(error.number));
    report.append(" in ");
    report.append("module ");
    report.append(module_name);
    report.append(" at address ");
    report.append_hex4(error.location.segment);
    report.append(":");
    report.append_hex4(error.location.offset);
    report.append(line_end);
    return report;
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

std::string error_report(const RunTimeError& error) { return std::string(report_text(error).view()); }

void break_program() {
    console_devices().keyboard->discard_waiting();
    write_to_standard_output("*Break*");
    throw ProgramStop{StopKind::user_break};
}

void end_program() { throw ProgramStop{StopKind::end}; }

void set_module_reset(std::function<void()> reset) { program_state().module_reset = std::move(reset); }

void reset_program_state() {
    if (program_state().module_reset) {
        program_state().module_reset();
    }
}

namespace {

constexpr int error_status = 255;

// Storage may run out again while the report or the key pause is shown;
// the session then gives the terminal back as on any other way out.
int report_and_end(const RunTimeError& error) {
    try {
        write_to_standard_output(report_text(error).view());
        return end_sequence(true, error_status);
    } catch (const std::bad_alloc&) {
        return error_status;
    }
}

}  // namespace

int run_program(const std::function<void()>& application) {
    try {
        application();
        return end_sequence(false, 0);
    } catch (const ProgramStop& stop) {
        return end_sequence(stop.kind == StopKind::user_break, 0);
    } catch (const RunTimeError& error) {
        return report_and_end(error);
    } catch (const std::bad_alloc&) {
        return report_and_end(RunTimeError{out_of_memory, {}});
    }
}

}  // namespace console
