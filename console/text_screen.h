#pragma once
// The 80 by 25 text screen model: cells, cursor, colours, the scrolling
// region of rows 1 to 24, the function-key line, and the redirected mode in
// which character output goes to standard output instead of the cells.
// The terminal only shows this model; it is reached through platform::Display.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace console {

using Cell = platform::Cell;
using CursorShape = platform::CursorShape;

// What the console layer works through for one run. display may be null
// (nothing is shown); keyboard and output must be set, and process too
// before run_program. Once the screen is open, console_devices().output is
// the console's buffer in front of the stream, so that bytes written there
// keep their place.
struct ConsoleDevices {
    platform::Display* display = nullptr;
    platform::Keyboard* keyboard = nullptr;
    platform::Stream* output = nullptr;
    platform::Process* process = nullptr;
    bool stdin_is_console = true;
    bool stdout_is_console = true;
    // Neither stream is the console, yet the terminal has echoed each typed
    // line and its line end itself: the finished line is not written again.
    bool input_echoed = false;
    // The short pause before the end sequence's key wait.
    std::chrono::milliseconds key_pause_delay{150};
};

struct TextScreen {
    platform::CellGrid cells{};
    int row = 1;
    int column = 1;  // 81: the row is full, the next glyph wraps first
    int foreground = 7;
    int background = 0;
    std::uint8_t attribute = 7;
    bool key_line_shown = false;
    CursorShape cursor_shape = CursorShape::hidden;
    CursorShape start_cursor_shape = CursorShape::underline;
    bool redirected = false;
    int stream_column = 1;
};

struct CursorPosition {
    int row = 1;
    int column = 1;
};

// Start-up: takes the devices for the run and sets the start state.
void open_screen(const ConsoleDevices& devices);
// End of the run: removes the function-key line, shows the cursor with its
// start shape and brings the display up to date. Cells and colours stay.
void close_screen();

const TextScreen& text_screen();
const ConsoleDevices& console_devices();

// The application's operations. set_colour and locate raise run-time error 5
// for a value out of range and then change nothing. An omitted (empty) value
// keeps the current one.
void clear_screen();
void set_colour(long foreground, long background);
void set_colour(std::optional<long> foreground, std::optional<long> background = std::nullopt);
void locate(long row, long column);
void locate(std::optional<long> row, std::optional<long> column = std::nullopt);
void print_text(std::string_view text);
void print_line(std::string_view text);
void beep();

// The console layer's own operations.
void put_char(std::uint8_t code);
// put_char for each code of the text, without the item rule: a prompt or an
// echoed line is never moved to the next row first.
void put_chars(std::string_view text);
void new_line();
CursorPosition cursor_position();
// No error for any value: a row outside 1 to 25 or a column outside 1 to 81
// is brought to the nearest of them, so no cell outside the grid is reached.
void move_cursor(int row, int column);
void set_cursor_shape(CursorShape shape);
void toggle_key_line();

// Line input echoes on the screen even while character output goes to a
// redirected standard output: these always act on the cells (a code 7 rings
// the display's bell).
void put_char_on_screen(std::uint8_t code);
void new_line_on_screen();
// The terminal echoed the line end itself (line mode): the stream is at the
// start of a line without writing one.
void stream_line_ended_by_echo();

// Brings the display and the output stream up to date; called before every
// wait for a key.
void flush_screen();
// Hands what is collected for the output stream to it, without a flush.
void hand_on_output();

}  // namespace console
