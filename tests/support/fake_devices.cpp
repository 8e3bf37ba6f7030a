/*
 * Plays the platform's part in memory and records what the console does with it. The console takes
 * keys from a script, shows frames to a display that copies them and writes to streams that append
 * to strings; the end of the process becomes an exception, which run_until_end turns back into a
 * status. ConsoleFakes ties the parts together, and its readers look at the console's model rather
 * than at the last frame shown.
 */
#include "support/fake_devices.h"

#include <algorithm>

#include "console/program.h"
#include "support/trimmed.h"

namespace testing_support {

// The frame points to cells owned by the caller, so the grid is copied and the kept frame is
// pointed at the copy; otherwise last_frame would follow or outlive the caller's grid.
void MemoryDisplay::present(const platform::Frame& frame) {
    cells = *frame.cells;
    last_frame = frame;
    last_frame.cells = &cells;
    ++presents;
}

void MemoryDisplay::bell() { ++bells; }

std::string ShownAtWait::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= platform::screen_columns; ++column) {
        text.push_back(static_cast<char>(cells[platform::cell_index(row, column)].character));
    }
    return text;
}

// A pause is stored as the number of keys taken before it, so it holds exactly while taken_ equals
// that number and ends when the next key is read.
bool ScriptedKeyboard::at_pause() const {
    return std::find(pauses_.begin(), pauses_.end(), taken_) != pauses_.end();
}

// Affects what is reported, not what can be read: at a pause or with a slow typist read_key still
// hands out the next key.
bool ScriptedKeyboard::key_waiting() { return !slow_typist && !keys.empty() && !at_pause(); }

// With 2 keys taken and 3 still queued this stores 5: after the fifth key nothing is reported as
// waiting until the sixth has been read.
void ScriptedKeyboard::pause() { pauses_.push_back(taken_ + keys.size()); }

// A read with no key waiting is a wait: the editor brought the display up to
// date just before it.
void ScriptedKeyboard::note_wait() {
    // An exhausted script counts as a wait too, as key_waiting is then false.
    if (display == nullptr || key_waiting()) {
        return;
    }
    const platform::Frame& frame = display->last_frame;
    shown_at_waits.push_back(ShownAtWait{display->cells, frame.cursor_row, frame.cursor_column, frame.cursor_shape});
}

void ScriptedKeyboard::look_at_screen() {
    const platform::CellGrid& cells = testing_support::model_of(*screen).cells;
    // The first look has nothing to compare with, so it sets the starting point and counts no
    // change.
    if (seen_cells && *seen_cells != cells) {
        ++screen_changes;
    }
    seen_cells = cells;
}

std::optional<platform::Key> ScriptedKeyboard::read_key() {
    // Both looks come before the key is taken, so they record the screen as it stood when the key
    // was asked for.
    if (watching_screen) {
        look_at_screen();
    }
    note_wait();
    if (keys.empty()) {
        return std::nullopt;
    }
    platform::Key key = keys.front();
    keys.pop_front();
    ++taken_;
    return key;
}

// Key by key, so that a watch of the screen sees what it sees at reads.
std::size_t ScriptedKeyboard::read_characters(std::uint8_t* codes, std::size_t most) {
    std::size_t count = 0;
    // Stops at a pause, at a named key and at codes below 32, which are left for read_key. From
    // "12" followed by Enter it takes two codes and leaves the Enter queued.
    while (blocks && count < most && key_waiting() && keys.front().name == platform::KeyName::character &&
           keys.front().code >= 32) {
        if (watching_screen) {
            look_at_screen();
        }
        codes[count++] = keys.front().code;
        keys.pop_front();
        ++taken_;
    }
    return count;
}

void ScriptedKeyboard::discard_waiting() {
    ++discards;
    keys.clear();
}

void ScriptedKeyboard::type(std::string_view text) {
    for (char c : text) {
        // The cast keeps characters above 127 as codes 128 to 255 where char is signed.
        keys.push_back(platform::character_key(static_cast<std::uint8_t>(c)));
    }
}

void ScriptedKeyboard::press(platform::KeyName name, std::uint8_t code) {
    keys.push_back(platform::Key{name, code});
}

platform::SystemError MemoryStream::write(std::string_view data) {
    // Counted before the failure check, so refused writes are included.
    ++writes;
    if (failure) {
        return failure;
    }
    bytes.append(data);
    return {};
}

void EndingProcess::give_back() {
    // The count rises on every call, but the snapshot is taken on the first alone, so later error
    // output cannot alter it.
    if (gives_back++ == 0 && errors != nullptr) {
        errors_at_give_back = errors->bytes;
    }
}

// Throwing keeps the promise not to return while letting the test carry on; run_until_end catches
// it.
void EndingProcess::end(int status) { throw ProcessEnded{status}; }

// Gives 141, the status a shell reports for a process ended by signal 13, SIGPIPE.
void EndingProcess::end_by_broken_pipe() { throw ProcessEnded{128 + 13, true}; }

console::ConsoleDevices fake_devices(platform::Display* display, platform::Keyboard& keyboard,
                                     platform::Stream& output, platform::Stream& errors, platform::Process& process,
                                     bool stdin_is_console, bool stdout_is_console) {
    // Both redirected, the program opens a line session; otherwise a terminal one.
    const platform::StreamKinds kinds{stdin_is_console, stdout_is_console};
    console::ConsoleDevices devices = console::make_console_devices(
        display, keyboard, output, errors, process,
        platform::run_mode_for(kinds, !stdin_is_console && !stdout_is_console));
    // A cast across to the second base class; it gives null for a keyboard that is not a line
    // source.
    devices.lines = dynamic_cast<platform::LineSource*>(&keyboard);
    devices.key_pause_delay = std::chrono::milliseconds{0};
    return devices;
}

int run_until_end(console::Console& console, void (*application)(console::Console&)) {
    try {
        console::run_program(console, application);
    } catch (const ProcessEnded& ended) {
        return ended.status;
    }
}

namespace {

// Called while the fakes are still being constructed. This works because console is their last
// member: the display, keyboard, streams and process it refers to already exist.
console::ConsoleDevices devices_of(ConsoleFakes& fakes, bool stdin_is_console, bool stdout_is_console,
                                   platform::StreamKeyboard* other_keyboard, bool fast_paths) {
    platform::Keyboard& keyboard =
        other_keyboard != nullptr ? static_cast<platform::Keyboard&>(*other_keyboard) : fakes.keyboard;
    console::ConsoleDevices devices = fake_devices(&fakes.display, keyboard, fakes.output, fakes.errors, fakes.process,
                                                   stdin_is_console, stdout_is_console);
    devices.fast_paths = fast_paths;
    return devices;
}

}  // namespace

ConsoleFakes::ConsoleFakes(bool stdin_is_console, bool stdout_is_console, platform::StreamKeyboard* other_keyboard,
                           bool fast_paths)
    : console(devices_of(*this, stdin_is_console, stdout_is_console, other_keyboard, fast_paths)) {
    // Set in the body because these links point from one member to another and are needed only
    // once the application runs.
    keyboard.screen = &console;
    process.errors = &errors;
}

// The reference is to the live buffer, so its contents grow with later output.
const std::string& ConsoleFakes::output_bytes() {
    console::ConsoleProbe::hand_on_output(console);
    return output.bytes;
}

std::string ConsoleFakes::row_text(int row) {
    std::string text;
    for (int column = 1; column <= platform::screen_columns; ++column) {
        // The bytes are the cells' own character codes, not UTF-8.
        text.push_back(static_cast<char>(cell_at(row, column).character));
    }
    return text;
}

std::string ConsoleFakes::row_text_trimmed(int row) { return trimmed(row_text(row)); }

console::Cell ConsoleFakes::cell_at(int row, int column) {
    return testing_support::model_of(console).cells[platform::cell_index(row, column)];
}

}  // namespace testing_support
