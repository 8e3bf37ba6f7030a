#pragma once
// The run-time errors that the numbers raise: a number and the fixed code
// location of the place that raises it. The console reports them, with its
// own, and ends the program.

#include <array>
#include <cstdint>

namespace numbers {

enum ErrorNumber : int {
    illegal_function_call = 5,
    overflow = 6,
    division_by_zero = 11,
    type_mismatch = 13,
};

struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

struct RunTimeError {
    int number = 0;
    CodeLocation location;
};

// Every place in the numbers that raises.
enum class ErrorSite : std::uint8_t {
    extended_out_of_range,         // an Extended operand or result infinite or invalid
    power_out_of_range,            // power, a result beyond the Extended range
    zero_divided_by_zero,          // divide
    divided_by_zero,               // divide
    unordered_comparison,          // compare
    single_out_of_range,           // to_single
    zero_to_negative_power,        // power
    negative_to_fractional_power,  // power
    integer_out_of_range,          // round_to_integer
    number_beyond_double,          // text_to_number
    decimal_type_mark,             // text_to_number, a decimal number
    integer_type_mark,             // text_to_number, &H or &O with %
    long_type_mark,                // text_to_number, &H or &O with &
};

struct RaiseSite {
    ErrorSite site;
    int number;
    CodeLocation location;
};

// One row per site, in the order of ErrorSite. The addresses are fixed: a
// site keeps its address when its code is edited or moves to another file.
// In the open, so that the console can see that no site of its own shares
// an address with one of these.
inline constexpr std::array raise_sites{
    RaiseSite{ErrorSite::extended_out_of_range, overflow, {0xE505, 0x0190}},
    RaiseSite{ErrorSite::power_out_of_range, overflow, {0xE505, 0x0284}},
    RaiseSite{ErrorSite::zero_divided_by_zero, overflow, {0xE505, 0x04F6}},
    RaiseSite{ErrorSite::divided_by_zero, division_by_zero, {0xE505, 0x0508}},
    RaiseSite{ErrorSite::unordered_comparison, overflow, {0xE505, 0x05EA}},
    RaiseSite{ErrorSite::single_out_of_range, overflow, {0xE505, 0x0774}},
    RaiseSite{ErrorSite::zero_to_negative_power, illegal_function_call, {0xE505, 0x0846}},
    RaiseSite{ErrorSite::negative_to_fractional_power, illegal_function_call, {0xE505, 0x0898}},
    RaiseSite{ErrorSite::integer_out_of_range, overflow, {0xE505, 0x09D2}},
    RaiseSite{ErrorSite::number_beyond_double, overflow, {0xE6C1, 0x0A86}},
    RaiseSite{ErrorSite::decimal_type_mark, type_mismatch, {0xE6C1, 0x0DA4}},
    RaiseSite{ErrorSite::integer_type_mark, type_mismatch, {0xE6C1, 0x1142}},
    RaiseSite{ErrorSite::long_type_mark, type_mismatch, {0xE6C1, 0x11C0}},
};

// The site's error number and code location.
RunTimeError site_error(ErrorSite site);
// Throws site_error(site).
[[noreturn]] void raise_error(ErrorSite site);

}  // namespace numbers
