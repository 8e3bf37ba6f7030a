// The whole program at a terminal, in-process: the console fakes stand for
// the screen and the keyboard, and the fuzz input is typed as keys, keys
// without a character included. It must end by choice 5, a break or a
// run-time error a user can meet, with the screen shown as the model has
// it at every wait for a key.

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/screens/screens.h"
#include "numbers/numeric.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "support/fake_devices.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

struct CheckingKeyboard : testing_support::ScriptedKeyboard {
    const testing_support::MemoryDisplay* display = nullptr;
    int reads_after_end = 0;

    std::optional<platform::Key> read_key() override {
        // Every read waits (slow typist): the display must be up to date.
        fuzzing::require(display->cells == testing_support::model_of(*screen).cells,
                         "the display is behind the model at a wait for a key");
        std::optional<platform::Key> key = ScriptedKeyboard::read_key();
        if (!key) {
            ++reads_after_end;
            fuzzing::require(reads_after_end < 4, "the program keeps reading after the keys ended");
        }
        return key;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing_support::MemoryDisplay display;
    testing_support::MemoryStream output;
    testing_support::MemoryStream errors;
    testing_support::EndingProcess process;
    CheckingKeyboard keyboard;
    keyboard.display = &display;
    keyboard.slow_typist = true;
    fuzzing::keys_from_bytes(std::span(data, size),
                             [&](const platform::Key& key) { keyboard.keys.push_back(key); });

    console::Console console(testing_support::fake_devices(&display, keyboard, output, errors, process, true, true));
    keyboard.screen = &console;

    const int status = testing_support::run_until_end(console, app::run_velmorax);
    fuzzing::require(status == 0 || status == 255, "exit status other than 0 and 255");
    // At a terminal everything, the report included, goes to the screen.
    fuzzing::require(output.bytes.empty(), "a terminal run wrote to the output stream");
    const console::TextScreen& screen = testing_support::model_of(console);
    fuzzing::require(screen.row >= 1 && screen.row <= 25 && screen.column >= 1 && screen.column <= 81,
                     "the cursor is off the screen at the end");
    fuzzing::require(display.cells == screen.cells, "the display is behind the model at the end");
    return 0;
}
