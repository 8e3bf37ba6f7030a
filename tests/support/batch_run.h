#pragma once
// The whole program in batch, in-process: the input as the bytes of a file
// read through the real stream keyboard, standard output to memory.

#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace testing_support {

struct BatchRun {
    int status = 0;
    std::string output;
    console::TextScreen screen;  // the model at the end
};

// fast_paths: see console::ConsoleDevices.
BatchRun run_batch(std::string_view input, bool fast_paths = true);

}  // namespace testing_support
