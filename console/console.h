#pragma once
// The console: the 80 by 25 text screen and its operations, built once
// from the devices for the run and passed by reference to everything that
// draws or reads. It takes the run mode the session was opened with: where
// character output goes (the cells shown on the display, the code page 437
// text of a redirected standard output, or both) and how line input shows
// what is typed; no operation asks the run mode again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_devices.h"
#include "console/output.h"
#include "console/program.h"
#include "console/redirected_output.h"
#include "console/screen_table.h"
#include "console/text_screen.h"

namespace console {

using platform::EchoStrategy;
using platform::OutputStrategy;

struct CursorPosition {
    int row = 1;
    int column = 1;
};

// What read_field writes before the line: any text, possibly empty.
using Prompt = std::string_view;
struct ConsoleProbe;

class Console {
public:
    // The start state, on the devices and in their run mode.
    explicit Console(const ConsoleDevices& devices);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() = default;

    // The application's operations. set_colour and locate raise run-time
    // error 5 for a value out of range and then change nothing; an omitted
    // value keeps the current one.
    void clear_screen();
    void set_colour(std::optional<long> foreground, std::optional<long> background = std::nullopt);
    void locate(std::optional<long> row, std::optional<long> column = std::nullopt);
    void print_text(std::string_view text);
    void print_line(std::string_view text);
    void beep();
    // A screen's steps, in order, as the operations above would do them.
    void draw(const Screen& screen);

    // The console layer's own operations.
    // put_char for each code, without the item rule: a prompt or a message
    // is never moved to the next row first.
    void put_chars(std::string_view codes);
    void new_line();
    CursorPosition cursor_position() const;
    // No error for any value: a row outside 1 to 25 or a column outside 1
    // to 81 is brought to the nearest of them.
    void move_cursor(int row, int column);
    void set_cursor_shape(CursorShape shape);
    void toggle_key_line();
    // End of the run: removes the function-key line, shows the cursor with
    // its start shape and brings the display up to date. Cells and colours
    // stay.
    void close_screen();
    // Brings the display and the output stream up to date; called before
    // every wait for a key.
    void flush();

    // Line input's side. The echo is drawn on the cells whatever the output.
    void echo_chars(std::string_view codes);
    void end_typed_line(std::string_view line);

    // Program end's side: the report, "*Break*" and the key pause always go
    // to standard output.
    void write_standard_output(std::string_view text);
    // Why the program ends, when the system failed it: in any mode, and
    // never part of the screen.
    void write_standard_error(std::string_view text) const;

private:
    // The keyboard and the process are reached only through the console's
    // own ways in and out, which hand them on to what they call.
    friend std::string read_field(Console& console, Prompt prompt);
    friend void run_program(Console& console, void (*application)(Console&));
    friend void end_program(Console& console);
    // The tests look at the model and the stream through this alone.
    friend struct ConsoleProbe;

    // The outputs a write goes to.
    struct Outputs {
        std::array<Output*, 2> list{};
        std::size_t count = 0;
        void add(Output* output) { list[count++] = output; }
        Output* const* begin() const { return list.data(); }
        Output* const* end() const { return list.data() + count; }
    };

    TextScreen& model() { return cells_.state(); }
    const TextScreen& model() const { return cells_.state(); }
    void print_item(const Outputs& outputs, std::string_view text, bool line_end_after);
    void apply_step(const ScreenStep& step, const Outputs& outputs);
    void give_colour(const ColourGiven& colour);
    void apply_effect(const ScreenEffect& effect);

    ConsoleDevices devices_;
    ScreenCells cells_;
    std::unique_ptr<RedirectedOutput> stream_;  // only where standard output is redirected
    OutputStrategy output_strategy_ = OutputStrategy::cells;
    Outputs outputs_;
    EchoStrategy echo_ = EchoStrategy::as_typed;
    bool shows_key_pause_ = true;
};

}  // namespace console
