// The line editor fed arbitrary key events, in each of the four console /
// redirected modes, from any start position and after a prompt of any
// length. Checked at every wait for a key and after every call: the cursor
// stands on a real cell, the display shows the model, the raw line and the
// field keep their limits and hold no character the editor never stores.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/console.h"
#include "console/run_time_errors.h"
#include "console/line_input.h"
#include "numbers/numeric.h"
#include "console/console.h"
#include "console/program.h"
#include "fuzz_support.h"
#include "support/fake_devices.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

struct Mode {
    bool stdin_is_console = true;
    bool stdout_is_console = true;
    bool slow_typist = false;
    bool raw_lines = false;  // edit_line alone instead of read_field
};

void require_real_cell(console::Console& console, const char* what) {
    const console::TextScreen& screen = testing_support::model_of(console);
    fuzzing::require(screen.row >= 1 && screen.row <= platform::screen_rows && screen.column >= 1 &&
                         screen.column <= platform::screen_columns,
                     what);
}

struct CheckingKeyboard : testing_support::ScriptedKeyboard {
    const testing_support::MemoryDisplay* display = nullptr;
    Mode mode;
    platform::Key last_key{};
    int reads_after_end = 0;

    std::optional<platform::Key> read_key() override {
        require_real_cell(*screen, "the cursor is off the real cells at a wait for a key");
        if (mode.stdin_is_console && slow_typist) {
            // Every read is a wait here: the display must be up to date
            // and show the cursor where the model has it.
            const console::TextScreen& shown = testing_support::model_of(*screen);
            fuzzing::require(display->cells == shown.cells,
                             "the display is behind the model at a wait for a key");
            fuzzing::require(display->last_frame.cursor_shape != platform::CursorShape::hidden,
                             "the cursor is hidden at a wait for a key");
            fuzzing::require(display->last_frame.cursor_row == shown.row &&
                                 display->last_frame.cursor_column == shown.column,
                             "the display shows the cursor elsewhere than the model");
        }
        std::optional<platform::Key> key = ScriptedKeyboard::read_key();
        if (key) {
            last_key = *key;
        } else {
            ++reads_after_end;
            fuzzing::require(reads_after_end < 4, "the editor keeps reading after the keys ended");
        }
        return key;
    }
};

// Codes the editor stores in a raw line: the ordinary characters (blank
// included); every other code 1 to 31 is a command and 0 is never stored.
bool is_stored_code(std::uint8_t code) {
    switch (code) {
        case 1: case 4: case 15: case 16: case 17: case 19:
        case 22: case 23: case 24: case 25: case 26:
            return true;
        default:
            return code >= 32;
    }
}

void check_raw_line(std::string_view line) {
    fuzzing::require(line.size() <= console::max_line_length, "a raw line is longer than 255");
    for (char c : line) {
        fuzzing::require(is_stored_code(static_cast<std::uint8_t>(c)),
                         "a raw line holds a command code or NUL");
    }
}

void check_field(const console::FieldText& field) {
    fuzzing::require(field.size() <= console::max_line_length, "a field is longer than 255");
    for (char c : field) {
        fuzzing::require(c != '\0' && c != '\r' && c != '\n' && c != '\t',
                         "a field holds NUL, CR, LF or TAB");
    }
}

bool is_break_key(const platform::Key& key) {
    return key == platform::character_key(3) || key.name == platform::KeyName::ctrl_break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t header = 4;
    if (size < header) {
        return 0;
    }
    Mode mode;
    mode.stdin_is_console = (data[0] & 1) == 0;
    mode.stdout_is_console = (data[0] & 2) == 0;
    mode.slow_typist = (data[0] & 4) != 0;
    mode.raw_lines = (data[0] & 8) != 0;
    const int start_row = data[1] % platform::screen_rows + 1;
    const int start_column = data[2] % platform::screen_columns + 1;
    const std::string prompt(data[3], 'P');

    testing_support::MemoryDisplay display;
    testing_support::MemoryStream output;
    testing_support::MemoryStream errors;
    CheckingKeyboard keyboard;
    keyboard.display = &display;
    keyboard.mode = mode;
    keyboard.slow_typist = mode.slow_typist;
    fuzzing::keys_from_bytes(std::span(data + header, size - header),
                             [&](const platform::Key& key) { keyboard.keys.push_back(key); });

    testing_support::EndingProcess process;
    console::Console console(testing_support::fake_devices(&display, keyboard, output, errors, process,
                                                           mode.stdin_is_console, mode.stdout_is_console));
    keyboard.screen = &console;
    console.move_cursor(start_row, start_column);

    console::LineEditor editor(console, keyboard, &keyboard, console::ConsoleProbe::echo(console), true);
    try {
        for (;;) {
            if (mode.raw_lines) {
                check_raw_line(editor.edit_line());
            } else {
                check_field(console::read_field(console, std::string_view(prompt)));
            }
            require_real_cell(console, "the cursor is off the real cells after a line");
        }
    } catch (const console::RunTimeError& error) {
        fuzzing::require(error.number == console::input_past_end_of_file,
                         "line input raised an error other than 62");
        fuzzing::require(keyboard.keys.empty(), "error 62 before the keys ended");
    } catch (const console::ProgramStop&) {
        fuzzing::require(is_break_key(keyboard.last_key), "a break without Ctrl+C or Ctrl+Break");
        // "*Break*" has been written behind the line and may fill its row.
        const console::TextScreen& screen = testing_support::model_of(console);
        fuzzing::require(screen.row >= 1 && screen.row <= platform::screen_rows && screen.column >= 1 &&
                             screen.column <= platform::screen_columns + 1,
                         "the cursor is off the screen after a break");
        return 0;
    }
    require_real_cell(console, "the cursor is off the real cells after the input ended");
    return 0;
}
