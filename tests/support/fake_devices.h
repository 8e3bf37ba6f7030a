#pragma once
// In-memory stand-ins for the platform: a display that keeps the last frame
// it was shown, a keyboard that plays a script of keys, byte streams for
// standard output and standard error, and a process whose end the tests
// see; and the console opened on them.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_devices.h"
#include "platform/display.h"
#include "platform/fd_keyboard.h"
#include "platform/keyboard.h"
#include "platform/line_source.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "support/console_probe.h"

namespace testing_support {

struct MemoryDisplay : platform::Display {
    platform::CellGrid cells{};
    platform::Frame last_frame{};
    int presents = 0;
    int bells = 0;
    void present(const platform::Frame& frame) override;
    void bell() override;
};

// What the display showed at one wait for a key.
struct ShownAtWait {
    platform::CellGrid cells{};
    int row = 0;
    int column = 0;
    platform::CursorShape cursor_shape = platform::CursorShape::hidden;
    // Columns 1 to 80 of one row, as bytes.
    std::string row_text(int row) const;
};

struct ScriptedKeyboard : platform::Keyboard, platform::LineSource {
    std::deque<platform::Key> keys;
    // When set, no key is ever reported as waiting: every key arrives alone,
    // as from a slow typist, instead of as one pasted group.
    bool slow_typist = false;
    // When cleared, waiting characters are never taken in blocks
    // (read_characters takes none), so that every key is read alone.
    bool blocks = true;
    // While set, what the display showed at every wait for a key (a read
    // with no key waiting) is kept in shown_at_waits.
    const MemoryDisplay* display = nullptr;
    std::vector<ShownAtWait> shown_at_waits;
    // The keys typed after this call arrive after a pause: the key before
    // them is the last one reported as waiting.
    void pause();
    int discards = 0;
    // While watching, the reads of a key at which the cells of `screen` had
    // changed since the read before: each group of characters put into a
    // shown line is one change. look_at_screen takes the last look, after
    // the reads.
    console::Console* screen = nullptr;
    bool watching_screen = false;
    int screen_changes = 0;
    void look_at_screen();

    // Why the input ends once the script is played; none: it simply ends.
    platform::SystemError error_at_end;

    bool key_waiting() override;
    std::optional<platform::Key> read_key() override;
    void discard_waiting() override;
    platform::SystemError read_error() const override { return error_at_end; }
    std::size_t read_characters(std::uint8_t* codes, std::size_t most) override;
    std::optional<std::string_view> take_plain_line(std::size_t, std::size_t&) override { return std::nullopt; }

    // Each byte is one character key; '\r' is Enter.
    void type(std::string_view text);
    void press(platform::KeyName name, std::uint8_t code = 0);

private:
    bool at_pause() const;
    void note_wait();
    std::optional<platform::CellGrid> seen_cells;
    std::size_t taken_ = 0;  // keys read so far
    std::vector<std::size_t> pauses_;  // the keys (by count taken before them) read after a pause
};

struct MemoryStream : platform::Stream {
    std::string bytes;
    int writes = 0;
    // When set, every write fails with it and keeps nothing.
    platform::SystemError failure;
    platform::SystemError write(std::string_view data) override;
};

// What the fake process throws where the real one ends: the tests go on
// after the program's end.
struct ProcessEnded {
    int status = 0;
    bool by_broken_pipe = false;
};

struct EndingProcess : platform::Process {
    int gives_back = 0;
    // Standard error as it stood when the terminal was first given back.
    const MemoryStream* errors = nullptr;
    std::optional<std::string> errors_at_give_back;

    void give_back() override;
    [[noreturn]] void end(int status) override;
    [[noreturn]] void end_by_broken_pipe() override;
};

// The devices of a run on fakes, put together as the program's are, with no
// pause before the end sequence's key wait; a keyboard that is also a line
// source is taken as one.
console::ConsoleDevices fake_devices(platform::Display* display, platform::Keyboard& keyboard,
                                     platform::Stream& output, platform::Stream& errors, platform::Process& process,
                                     bool stdin_is_console, bool stdout_is_console);

// Runs the application as the program does and gives its exit status.
int run_until_end(console::Console& console, void (*application)(console::Console&));

// The console opened on fresh fakes; every test that touches the screen
// starts from one of these.
struct ConsoleFakes {
    MemoryDisplay display;
    ScriptedKeyboard keyboard;
    MemoryStream output;
    MemoryStream errors;
    EndingProcess process;
    console::Console console;

    // other_keyboard: keys from elsewhere (a real stream keyboard) instead
    // of the script; fast_paths: see ConsoleDevices.
    explicit ConsoleFakes(bool stdin_is_console = true, bool stdout_is_console = true,
                          platform::StreamKeyboard* other_keyboard = nullptr, bool fast_paths = true);

    // What reached the output stream, with what the console still holds
    // handed on first.
    const std::string& output_bytes();

    // The characters of one row of the model, columns 1 to 80, as bytes.
    std::string row_text(int row);
    // The same, with trailing blanks removed.
    std::string row_text_trimmed(int row);
    console::Cell cell_at(int row, int column);
    console::CursorPosition where() const { return console.cursor_position(); }
};

}  // namespace testing_support
