/*
 * Carries out the screen operations on one shared model, the TextScreen held by cells_, and on the
 * one or two outputs chosen when the console is built. Text, line ends, bells and flushes go to
 * the outputs in the list, while colour, cursor place and cursor shape are changed in the model
 * directly. A whole screen is either taken by an output in recorded form or played step by step
 * through the same operations. Drawing hides the cursor, so a caller that wants it seen sets its
 * shape afterwards, just before waiting for a key. close_screen belongs at the end of the run.
 */
#include "console/console.h"

#include <algorithm>

#include "console/run_time_errors.h"

namespace console {

namespace {

constexpr long max_foreground = 31;
constexpr long max_background = 15;

// Foreground 16 to 31 blinks; a background of 8 to 15 shows as that less 8.
std::uint8_t attribute_of(int foreground, int background) {
    const auto fore = static_cast<unsigned>(foreground);
    const auto back = static_cast<unsigned>(background);
    // Foreground bits 0 to 3 stay in place, background bits 0 to 2 move to bits 4 to 6, and the
    // foreground's 16 moves to bit 7. Foreground 17 on background 1 gives 1 + 16 + 128 = 145.
    return static_cast<std::uint8_t>((fore & 15U) | (back & 7U) << 4U | (fore & 16U) << 3U);
}

bool within(long value, long low, long high) { return value >= low && value <= high; }

}  // namespace

Console::Console(const ConsoleDevices& devices)
    : devices_(devices), cells_(devices.display), output_strategy_(devices.mode.output), echo_(devices.mode.echo),
      shows_key_pause_(platform::shows_key_pause(devices.mode)) {
    // The two tests are not alternatives: a strategy that is neither stream nor cells passes both,
    // and the cells then come first in the list. The list holds plain pointers to this object's
    // own parts, which is one reason the console cannot be copied.
    if (output_strategy_ != OutputStrategy::stream) {
        outputs_.add(&cells_);
    }
    if (output_strategy_ != OutputStrategy::cells) {
        // Made only for a strategy that writes to the stream, and stream_ stays null otherwise.
        // devices.output must not be null here.
        stream_ = std::make_unique<RedirectedOutput>(*devices.output, devices.mode.typed_lines_echoed);
        outputs_.add(stream_.get());
    }
}

// ---- The application's operations --------------------------------------------

void Console::clear_screen() {
    // Only the cells are cleared. The outputs are not told, so a clear by itself sends nothing to
    // a redirected stream.
    cells_.clear();
    model().cursor_shape = CursorShape::hidden;
}

void Console::set_colour(std::optional<long> foreground, std::optional<long> background) {
    // An omitted value is checked as the lowest, which is always acceptable,
    // and changes nothing.
    if (!within(foreground.value_or(0), 0, max_foreground) || !within(background.value_or(0), 0, max_background)) {
        // Both values are checked before either is stored, so a bad background cannot leave a new
        // foreground behind.
        raise_error(ErrorSite::colour_out_of_range);
    }
    // Both are in range: no value is narrowed.
    const auto given = [](std::optional<long> value) {
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };
    give_colour(ColourGiven{given(foreground), given(background)});
}

void Console::locate(std::optional<long> row, std::optional<long> column) {
    TextScreen& s = model();
    // While the function-key line is shown it owns row 25, so row 24 is the last one that can be
    // asked for.
    const long last_row = s.key_line_shown ? scroll_bottom_row : key_line_row;
    // An omitted value is tested as 1 and not as the current one, because the cursor may stand at
    // column 81 after a full row, which this range would refuse.
    if (!within(row.value_or(top_row), top_row, last_row) || !within(column.value_or(1), 1, last_column)) {
        raise_error(ErrorSite::locate_out_of_range);
    }
    s.row = static_cast<int>(row.value_or(s.row));
    s.column = static_cast<int>(column.value_or(s.column));
    s.cursor_shape = CursorShape::hidden;
}

// The caller passes the outputs because draw may need to reach only some of them. Each output gets
// the text and its line end before the next output is served.
void Console::print_item(const Outputs& outputs, std::string_view text, bool line_end_after) {
    model().cursor_shape = CursorShape::hidden;
    for (Output* output : outputs) {
        output->print_item(text);
        if (line_end_after) {
            output->new_line();
        }
    }
}

void Console::print_text(std::string_view text) { print_item(outputs_, text, false); }

void Console::print_line(std::string_view text) { print_item(outputs_, text, true); }

void Console::beep() {
    for (Output* output : outputs_) {
        output->bell();
    }
}

// The recorded bytes stand for the steps while row 25 is free: with the
// function-key line shown a step placed there is refused half way through.
// When every output took them, the model takes the steps' recorded effect.
void Console::draw(const Screen& screen) {
    const bool recorded = devices_.fast_paths && !model().key_line_shown;
    Outputs stepwise;
    for (Output* output : outputs_) {
        // When the recorded form is ruled out, take_recorded is not called at all. An output that
        // takes the screen is left out of the steps, or it would get the text twice.
        if (!recorded || !output->take_recorded(screen)) {
            stepwise.add(output);
        }
    }
    if (stepwise.count == 0) {
        apply_effect(screen.effect);
        return;
    }
    // At least one output did not take the recorded form. Text and bells of the steps go to those
    // outputs alone.
    for (const ScreenStep& step : screen.steps) {
        apply_step(step, stepwise);
    }
}

// Values are not checked here: set_colour does that before calling, and apply_effect passes on
// what the screen's effect holds. The attribute is worked out again from both colours, so it stays
// right when only one was given.
void Console::give_colour(const ColourGiven& colour) {
    TextScreen& s = model();
    s.foreground = colour.foreground.value_or(s.foreground);
    s.background = colour.background.value_or(s.background);
    s.attribute = attribute_of(s.foreground, s.background);
}

void Console::apply_effect(const ScreenEffect& effect) {
    // The order matters: the clear runs under its own colour, the screen's final colour follows,
    // and the cursor is placed last so that nothing the clear does to it remains.
    if (effect.clear_colour) {
        give_colour(*effect.clear_colour);
        cells_.clear();
    }
    give_colour(effect.colour);
    TextScreen& s = model();
    if (effect.cursor) {
        s.row = effect.cursor->row;
        s.column = effect.cursor->column;
    }
    if (effect.hides_cursor) {
        s.cursor_shape = CursorShape::hidden;
    }
}

// Clear, colour and locate steps act on the model whatever outputs are passed; only line_at and
// bell use the list. The steps go through the public operations, so a value out of range raises
// the same error as in a direct call.
void Console::apply_step(const ScreenStep& step, const Outputs& outputs) {
    switch (step.kind) {
        case StepKind::clear:
            clear_screen();
            break;
        case StepKind::colour:
            set_colour(step.first, step.second);
            break;
        case StepKind::foreground:
            set_colour(step.first);
            break;
        case StepKind::locate:
            locate(step.first, step.second);
            break;
        case StepKind::line_at:
            locate(step.first, step.second);
            print_item(outputs, step.text, true);
            break;
        case StepKind::bell:
            for (Output* output : outputs) {
                output->bell();
            }
            break;
    }
}

// ---- The console layer's own operations --------------------------------------

void Console::put_chars(std::string_view codes) {
    model().cursor_shape = CursorShape::hidden;
    for (Output* output : outputs_) {
        output->put_chars(codes);
    }
}

void Console::new_line() {
    model().cursor_shape = CursorShape::hidden;
    for (Output* output : outputs_) {
        output->new_line();
    }
}

CursorPosition Console::cursor_position() const { return CursorPosition{model().row, model().column}; }

void Console::move_cursor(int row, int column) {
    TextScreen& s = model();
    // Unlike locate, this allows row 25 even with the function-key line shown, and column 81, the
    // place after a full row. A position read with cursor_position can therefore be put back
    // unchanged.
    s.row = std::clamp(row, top_row, key_line_row);
    s.column = std::clamp(column, 1, full_row_column);
    s.cursor_shape = CursorShape::hidden;
}

void Console::set_cursor_shape(CursorShape shape) { model().cursor_shape = shape; }

void Console::toggle_key_line() {
    TextScreen& s = model();
    s.key_line_shown = !s.key_line_shown;
    cells_.draw_key_line(s.key_line_shown);
    s.cursor_shape = CursorShape::hidden;
}

void Console::close_screen() {
    if (model().key_line_shown) {
        // Has to come before the start shape is set, since toggling the line hides the cursor.
        toggle_key_line();
    }
    model().cursor_shape = model().start_cursor_shape;
    flush();
}

void Console::flush() {
    for (Output* output : outputs_) {
        output->flush();
    }
}

void Console::echo_chars(std::string_view codes) {
    model().cursor_shape = CursorShape::hidden;
    // Goes to the cells directly and not through the list. The other outputs learn of the typed
    // line from end_typed_line, once it is complete.
    cells_.put_chars(codes);
}

void Console::end_typed_line(std::string_view line) {
    model().cursor_shape = CursorShape::hidden;
    for (Output* output : outputs_) {
        output->end_typed_line(line);
    }
}

void Console::write_standard_output(std::string_view text) {
    for (Output* output : outputs_) {
        output->write_standard_output(text);
    }
}

void Console::write_standard_error(std::string_view text) const {
    if (devices_.errors != nullptr) {
        // Nothing can be told of a standard error that cannot be written.
        (void)devices_.errors->write(text);
    }
}

}  // namespace console
