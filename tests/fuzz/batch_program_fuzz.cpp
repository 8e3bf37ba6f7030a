// The whole program in batch mode, in-process: standard input and output
// redirected, the fuzz input as the bytes of a file read through the real
// stream keyboard. It must end by menu choice 5, a break or a run-time error
// a user can meet, and must stop reading once the input has ended.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "console/numeric.h"
#include "console/text_screen.h"
#include "fuzz_support.h"
#include "platform/fd_keyboard.h"
#include "support/fake_devices.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    console::set_floating_point_environment();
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

// One batch run of the input, with the fast paths on or off.
struct BatchRun {
    int status = 0;
    std::string output;
    bool cursor_on_screen = false;
};

BatchRun run_batch(const std::uint8_t* data, std::size_t size, bool fast_paths) {
    const int fd = memfd_create("batch_input", 0);
    fuzzing::require(fd >= 0, "memfd_create failed");
    fuzzing::require(write(fd, data, size) == static_cast<ssize_t>(size), "writing the input failed");
    fuzzing::require(lseek(fd, 0, SEEK_SET) == 0, "rewinding the input failed");
    const std::unique_ptr<platform::Keyboard> keyboard = platform::make_stream_keyboard(fd);
    testing_support::ConsoleFakes fakes(false, false, keyboard.get(), fast_paths);
    BatchRun run;
    run.status = testing_support::run_until_end(fakes.console, app::run_velmorax);
    close(fd);
    run.output = fakes.output.bytes;
    // Whatever way out, the cursor is on the screen.
    const console::TextScreen& screen = fakes.console.text_screen();
    run.cursor_on_screen = screen.row >= 1 && screen.row <= 25 && screen.column >= 1 && screen.column <= 81;
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BatchRun run = run_batch(data, size, true);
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
    fuzzing::require(run.cursor_on_screen, "the cursor is off the screen at the end");
    // Recorded screens and lines taken whole change no byte.
    const BatchRun plain = run_batch(data, size, false);
    fuzzing::require(plain.status == run.status && plain.output == run.output,
                     "the fast paths and the plain ones differ");
    return 0;
}
