#pragma once
// Run-time errors: their numbers, their messages, raising them and the text
// of the error report.
//
// A failing operation calls raise_error, which throws RunTimeError; nothing in
// the application catches it (run_program reports it, see program.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/run_time_error.h"

namespace console {

enum ErrorNumber : int {
    illegal_function_call = numbers::illegal_function_call,
    overflow = numbers::overflow,
    out_of_memory = 7,
    division_by_zero = numbers::division_by_zero,
    type_mismatch = numbers::type_mismatch,
    out_of_string_space = 14,
    string_formula_too_complex = 16,
    device_io_error = 57,
    input_past_end_of_file = 62,
    // The two unnumbered errors, reported like the others.
    out_of_stack_space = 1001,
    string_space_corrupt = 1002,
};

// The numbers raise errors of the same form as the console's.
using numbers::CodeLocation;
using numbers::RunTimeError;

// Every place in the console layer that raises. A site raises one error
// number and has one fixed code location, both in the site table beside the
// messages, so an address never moves when the code around it is edited.
enum class ErrorSite : std::uint8_t {
    colour_out_of_range,           // set_colour
    locate_out_of_range,           // locate
    negative_count,                // left_text
    input_past_end,                // line input from a redirected standard input
    input_unreadable,              // line input, reading the input failed
    storage_exhausted,             // run_program, storage not obtained
};

// The site's error number and code location.
RunTimeError site_error(ErrorSite site);
// Throws site_error(site).
[[noreturn]] void raise_error(ErrorSite site);

// "Overflow", ..., or "Unprintable error" for a number without a message.
std::string_view error_message(int number);

// The report built in place, with no storage from the heap, so that it can
// still be written when none can be had ("Out of memory").
struct ReportText {
    std::array<char, 128> text{};
    std::size_t length = 0;

    void append(std::string_view piece);
    void append_hex4(std::uint16_t value);
    std::string_view view() const { return {text.data(), length}; }
};

// The whole report: CR LF, message, " in ", "module ", "VELMORAX",
// " at address ", XXXX:XXXX, CR LF.
ReportText report_text(const RunTimeError& error);

}  // namespace console
