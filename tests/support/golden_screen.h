#pragma once
// Golden screens: the whole program run in-process on fake devices, the
// 80x25 model captured when the program waits for a key after the last
// scripted one, rendered as a text grid plus a colour grid, and compared
// with a checked-in file under tests/data/screens. With
// VELMORAX_UPDATE_GOLDEN=1 in the environment the file is written instead
// (review it by hand before checking it in).

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/screens/module_values.h"
#include "platform/display.h"

namespace testing_support {

struct ScreenCapture {
    bool taken = false;
    platform::CellGrid cells{};
    int cursor_row = 1;
    int cursor_column = 1;
    int bells = 0;  // bells sounded up to the capture
};

struct ProgramRun {
    ScreenCapture capture;     // the screen while waiting after the script
    int exit_status = -1;
    platform::CellGrid final_cells{};  // the model when the program had ended
    int bells = 0;             // bells sounded in the whole run
    std::string output;        // what reached the output stream
    app::ModuleValues module_values;  // as the run left them
};

// Runs the whole program (title screen first) with each byte of keys as
// one key press ('\r' is Enter). When the keys run out the screen is
// captured and the keyboard reports the end of input, which ends the run.
ProgramRun run_program_with_keys(std::string_view keys);

// One row of a captured screen, columns first to last, as bytes.
std::string captured_text(const ScreenCapture& capture, int row, int first = 1, int last = 80);
std::uint8_t captured_attribute(const ScreenCapture& capture, int row, int column);

// Text grid (code page 437 shown as UTF-8), colour grid with its legend,
// and the cursor position.
std::string render_screen(const ScreenCapture& capture);

// Compares the rendering with tests/data/screens/<name>.txt.
::testing::AssertionResult matches_golden_screen(std::string_view name, const ScreenCapture& capture);

}  // namespace testing_support
