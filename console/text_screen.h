#pragma once
// The console: the 80 by 25 text screen model and its operations, built
// once from the devices for the run and passed by reference to everything
// that draws or reads. When it is opened it chooses, once, where character
// output goes (the cells shown on the display, the code page 437 stream of
// a redirected standard output, or both) and how line input shows what is
// typed; no operation asks the run mode again.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console_devices.h"
#include "console/output.h"
#include "console/screen_cells.h"
#include "console/screen_table.h"
#include "console/stream_output.h"

namespace console {

enum class OutputStrategy : std::uint8_t {
    cells,   // standard output is the terminal
    stream,  // standard output is redirected, and no screen is shown
    both,    // standard output is redirected from a terminal that shows the screens
};

// How line input shows the line being edited.
enum class EchoStrategy : std::uint8_t {
    none,      // neither stream is the terminal: nothing is shown
    grouped,   // keys from a stream, shown on the screen as they are put in
    as_typed,  // keys from the terminal: what is typed is shown before every wait
};

struct CursorPosition {
    int row = 1;
    int column = 1;
};

class Console {
public:
    // open_screen: takes the devices and sets the start state.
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
    void put_char(std::uint8_t code);
    // put_char for each code, without the item rule: a prompt or a message
    // is never moved to the next row first. A text already known to hold
    // only glyphs (holds_only_glyphs) is written as it stands.
    void put_chars(std::string_view codes);
    void put_glyphs(std::string_view glyphs);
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
    EchoStrategy echo() const { return echo_; }
    void echo_chars(std::string_view codes);
    void end_typed_line(std::string_view line);
    platform::Keyboard& keyboard() const { return *devices_.keyboard; }
    platform::LineSource* line_source() const { return devices_.lines; }
    bool fast_paths() const { return devices_.fast_paths; }

    // Program end's side: the report, "*Break*" and the key pause always go
    // to standard output; the pause is shown only when both streams are the
    // terminal.
    void write_standard_output(std::string_view text);
    bool shows_key_pause() const { return shows_key_pause_; }
    std::chrono::milliseconds key_pause_delay() const { return devices_.key_pause_delay; }
    platform::Process& process() const { return *devices_.process; }
    // Why the program ends, when the system failed it: in any mode, and
    // never part of the screen.
    void write_standard_error(std::string_view text) const;

    OutputStrategy output_strategy() const { return output_strategy_; }
    // The model, any pending clear written into its cells.
    const TextScreen& text_screen() { return cells_.settled(); }
    int stream_column() const { return stream_ ? stream_->column() : 1; }
    // Hands what is collected for the output stream to it, without a flush.
    void hand_on_output();

private:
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
    std::unique_ptr<StreamOutput> stream_;  // only where standard output is redirected
    OutputStrategy output_strategy_ = OutputStrategy::cells;
    Outputs outputs_;
    EchoStrategy echo_ = EchoStrategy::as_typed;
    bool shows_key_pause_ = true;
};

}  // namespace console
