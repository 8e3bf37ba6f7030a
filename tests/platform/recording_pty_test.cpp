// Standard output redirected from the terminal (velmorax > session.txt):
// the real program under a pseudo-terminal shows every screen as it does on
// a normal run, and the file receives exactly what a batch run of the same
// keys writes, so that it records the session.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_screen.h"
#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

namespace {

using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::TerminalEmulator;

std::string contents_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The session: a result of each of two calculators, a refused unit and a
// refused value, the invalid-choice notice and a line refused for its comma.
const std::vector<std::string> typed_lines = {
    "\r",     "2\r",    "159\r", "1000\r", "\r",   "1\r",  "f\r", "\r",  "u\r", "0\r",
    "\r",     "1\r",    "1E6\r", "\r",     "6\r",  "\r",   "4\r", "6.2832\r", "1,5\r", "1000\r",
    "\r",
};

// What a batch run of the same keys writes: standard input and output files.
std::string batch_transcript(const std::string& keys) {
    const std::string input = ::testing::TempDir() + "recording_batch_in.txt";
    std::ofstream(input, std::ios::binary) << keys;
    PtyOptions options;
    options.stdin_file = input;
    options.stdout_file = ::testing::TempDir() + "recording_batch_out.txt";
    PtyRunner run(options);
    std::string why;
    EXPECT_TRUE(run.start(&why)) << why;
    EXPECT_EQ(run.wait_exit(), testing_support::exited_with(0));
    return contents_of(*options.stdout_file);
}

TEST(Recording, TheTerminalShowsEveryScreenAndTheFileHoldsTheBatchTranscript) {
    PtyOptions options;
    options.stdout_file = ::testing::TempDir() + "recording_session.txt";
    PtyRunner run(options);
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    std::string keys;
    for (const std::string& line : typed_lines) {
        // The screen the program waits at with the keys so far, as the
        // in-process model shows it on a terminal.
        const testing_support::ScreenCapture model = testing_support::run_program_with_keys(keys).capture;
        ASSERT_TRUE(model.taken);
        ASSERT_TRUE(run.wait_for([&model](const TerminalEmulator& screen) {
            return screen.cursor().visible && screen.cursor().row == model.cursor_row &&
                   screen.cursor().column == std::min(model.cursor_column, 80) &&
                   static_cast<bool>(testing_support::shows_cells(screen, model.cells));
        })) << "after " << ::testing::PrintToString(keys) << "\n"
            << run.screen_dump() << testing_support::shows_cells(run.screen(), model.cells).message();
        EXPECT_EQ(run.screen().bells(), model.bells) << "after " << ::testing::PrintToString(keys);
        run.send(line);
        keys += line;
    }
    run.send("5\r");
    keys += "5\r";
    ASSERT_EQ(run.wait_exit(), testing_support::exited_with(0)) << run.screen_dump();
    testing_support::expect_terminal_given_back(run);

    const std::string recorded = contents_of(*options.stdout_file);
    const std::string batch = batch_transcript(keys);
    EXPECT_FALSE(batch.empty());
    EXPECT_TRUE(recorded == batch) << "recorded " << recorded.size() << " bytes, batch " << batch.size();
    // Nothing of the screen's own drawing reached the file.
    EXPECT_EQ(recorded.find('\x1b'), std::string::npos);
}

}  // namespace
