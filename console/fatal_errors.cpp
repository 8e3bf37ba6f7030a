/*
 * Turns a failure into a thrown RunTimeError and, later, into the text that reports it.
 * raise_error pairs the error number with an address computed from the raising place in the
 * source, and error_report looks up the message and writes that address in hexadecimal.
 */
#include "console/fatal_errors.h"

#include <array>

namespace console {

namespace {

struct ErrorMessage {
    int number;
    std::string_view text;
};

// Searched from the front by number. A number without an entry here still gets a report, with the
// fallback text of error_message.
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
    // Takes the highest four bits first and keeps leading zeros, so 0x01AF is written as 01AF.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(digits[(value >> shift) & 0xF]);
    }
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
        // The cast keeps a character above 127 from being sign-extended into the upper bits of the
        // hash. The product wraps at 32 bits, which is well defined for an unsigned type.
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    // Folds the upper half of the hash onto the lower, so that all 32 bits count in the 16 kept.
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

}  // namespace console
