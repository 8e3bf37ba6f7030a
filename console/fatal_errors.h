#pragma once
// Run-time errors: their numbers, their messages, raising them and the text
// of the error report.
//
// A failing operation calls raise_error, which throws RunTimeError; nothing in
// the application catches it (run_program reports it, see program.h).

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace console {

enum ErrorNumber : int {
    illegal_function_call = 5,
    overflow = 6,
    out_of_memory = 7,
    division_by_zero = 11,
    type_mismatch = 13,
    out_of_string_space = 14,
    string_formula_too_complex = 16,
    input_past_end_of_file = 62,
    // The two unnumbered errors, reported like the others.
    out_of_stack_space = 1001,
    string_space_corrupt = 1002,
};

struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

struct RunTimeError {
    int number = 0;
    CodeLocation location;
};

// The code location is derived from the place that raises, so that each
// place keeps its own address from run to run.
[[noreturn]] void raise_error(int number,
                              std::source_location where = std::source_location::current());

CodeLocation code_location_of(const std::source_location& where);

// "Overflow", ..., or "Unprintable error" for a number without a message.
std::string_view error_message(int number);

// The whole report: CR LF, message, " in ", "module ", "VELMORAX",
// " at address ", XXXX:XXXX, CR LF.
std::string error_report(const RunTimeError& error);

}  // namespace console
