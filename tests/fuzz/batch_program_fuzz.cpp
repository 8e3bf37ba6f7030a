// The whole program in batch mode, in-process: standard input and output
// redirected, the fuzz input as the bytes of a file read through the real
// stream keyboard. It must end by menu choice 5, a break or a run-time error
// a user can meet, must stop reading once the input has ended, and must
// write the same bytes with the fast paths off.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/screens/screens.h"
#include "numbers/numeric.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "support/batch_run.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

// The run-time errors a batch run can meet: Ctrl+T's "Illegal function
// call", "Overflow", "Type mismatch" and the end of the input.
constexpr std::string_view expected_reports[] = {
    "\r\nIllegal function call in module VELMORAX at address ",
    "\r\nOverflow in module VELMORAX at address ",
    "\r\nType mismatch in module VELMORAX at address ",
    "\r\nInput past end of file in module VELMORAX at address ",
};

// Error reports end the output: CR LF, message, the middle, XXXX:XXXX, CR LF.
bool ends_with_expected_report(std::string_view output) {
    constexpr std::size_t address_and_end = 9 + 2;
    if (output.size() < address_and_end || !output.ends_with("\r\n")) {
        return false;
    }
    for (std::string_view start : expected_reports) {
        const std::size_t at = output.rfind(start);
        if (at != std::string_view::npos && at + start.size() + address_and_end == output.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const testing_support::BatchRun run = testing_support::run_batch(input);
    const int status = run.status;
    const std::string_view output = run.output;

    fuzzing::require(status == 0 || status == 255, "exit status other than 0 and 255");
    if (status == 255) {
        fuzzing::require(ends_with_expected_report(output),
                         "status 255 without the report of an error a user can meet");
    } else {
        // Choice 5 ends right after its echoed line; a break after "*Break*".
        fuzzing::require(output.ends_with("\r\n") || output.ends_with("*Break*"),
                         "status 0 without choice 5 or a break at the end");
    }
    // Whatever way out, no key is read after the end and the cursor is on
    // the screen.
    const console::TextScreen& screen = run.screen;
    fuzzing::require(screen.row >= 1 && screen.row <= 25 && screen.column >= 1 && screen.column <= 81,
                     "the cursor is off the screen at the end");
    // Recorded screens and lines taken whole change no byte.
    const testing_support::BatchRun plain = testing_support::run_batch(input, false);
    fuzzing::require(plain.status == run.status && plain.output == run.output,
                     "the fast paths and the plain ones differ");
    return 0;
}
