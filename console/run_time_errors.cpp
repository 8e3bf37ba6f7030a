/*
 * Turns a raise site into an error value, throws it, and later words its report. raise_error goes
 * through site_error, which takes number and address from the site table; report_text then finds
 * the message by that number and appends each piece to a fixed array. The two tables meet only in
 * the error number, so several sites can share one message. Checks at compile time tie the site
 * table to the order of ErrorSite.
 */
#include "console/run_time_errors.h"

#include <algorithm>
#include <array>
#include <cstddef>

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

// One row per site, in the order of ErrorSite. The addresses are fixed: a
// site keeps its address when its code is edited or moves to another file.
struct RaiseSite {
    ErrorSite site;
    int number;
    CodeLocation location;
};

constexpr std::array raise_sites{
    RaiseSite{ErrorSite::colour_out_of_range, illegal_function_call, {0x1829, 0x0262}},
    RaiseSite{ErrorSite::locate_out_of_range, illegal_function_call, {0x1829, 0x02B4}},
    RaiseSite{ErrorSite::negative_count, illegal_function_call, {0xE6C1, 0x1236}},
    RaiseSite{ErrorSite::input_past_end, input_past_end_of_file, {0xFEC9, 0x1EE0}},
    RaiseSite{ErrorSite::input_unreadable, device_io_error, {0xFEC9, 0x1F3A}},
    RaiseSite{ErrorSite::storage_exhausted, out_of_memory, {0xCFB6, 0x0120}},
};

constexpr bool same_location(CodeLocation a, CodeLocation b) {
    return a.segment == b.segment && a.offset == b.offset;
}

// Apart from each other and from the numbers' sites.
constexpr bool sites_in_order_and_apart() {
    for (std::size_t i = 0; i < raise_sites.size(); ++i) {
        if (raise_sites[i].site != static_cast<ErrorSite>(i)) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_location(raise_sites[i].location, raise_sites[j].location)) {
                return false;
            }
        }
        // The report names a place by its address alone, so a console site sharing one with a
        // number site could not be told from it.
        for (const numbers::RaiseSite& number_site : numbers::raise_sites) {
            if (same_location(raise_sites[i].location, number_site.location)) {
                return false;
            }
        }
    }
    return true;
}

static_assert(sites_in_order_and_apart(), "one row per site, in order, each at its own address");
// The order check alone would still pass with rows missing at the end; this one catches that. An
// enumerator added after storage_exhausted must take its place here.
static_assert(raise_sites.back().site == ErrorSite::storage_exhausted, "a row for every site");

constexpr std::string_view module_name = "VELMORAX";
constexpr std::string_view line_end = "\r\n";

}  // namespace

RunTimeError site_error(ErrorSite site) {
    // The enumerator's value is the row index, with no search or bounds check; the assertions on
    // the table make this hold.
    const RaiseSite& row = raise_sites[static_cast<std::size_t>(site)];
    return RunTimeError{row.number, row.location};
}

void raise_error(ErrorSite site) { throw site_error(site); }

std::string_view error_message(int number) {
    for (const ErrorMessage& message : error_messages) {
        if (message.number == number) {
            return message.text;
        }
    }
    return "Unprintable error";
}

void ReportText::append(std::string_view piece) {
    // A piece is cut to the room left, without an error, so length never passes the array's 128.
    // The longest report, for "String formula too complex", takes 70.
    const std::size_t count = std::min(piece.size(), text.size() - length);
    std::copy_n(piece.begin(), count, text.begin() + static_cast<std::ptrdiff_t>(length));
    length += count;
}

void ReportText::append_hex4(std::uint16_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    // Highest digit first, leading zeros kept: 0x02B4 gives 0, 2, B, 4.
    for (int shift = 12; shift >= 0; shift -= 4) {
        append(digits.substr((value >> shift) & 0xF, 1));
    }
}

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

}  // namespace console
