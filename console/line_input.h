#pragma once
// read_field: the system's only input operation. Writes the prompt, edits
// one line in place with a small line editor, and yields the line reduced
// to one field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/keyboard.h"
#include "platform/line_source.h"

namespace console {

using FieldText = std::string;

inline constexpr std::size_t max_line_length = 255;
inline constexpr std::size_t max_typed_ahead = 16;

FieldText read_field(Console& console, Prompt prompt);

// Reduces a raw typed line to one field, a piece of the line itself;
// nothing when the line holds more than one field and must be asked for
// again.
// The first known_spaces codes of the line are known to be spaces.
std::optional<std::string_view> line_to_field(std::string_view line, std::size_t known_spaces = 0);

// The editor's state for one line. Only the first length codes of text and
// typed_count of typed_ahead are ever read, so neither is cleared for each
// line.
struct EditLine {
    std::array<std::uint8_t, max_line_length> text;
    int length = 0;
    int cursor = 0;  // index in text before which the next character goes
    bool insert_mode = false;
    std::array<std::uint8_t, max_typed_ahead> typed_ahead;
    int typed_count = 0;
    bool finished = false;
};

// A place on the screen as the editor has put the cursor: column 81 is the
// pending position past a full row.
struct ScreenPlace {
    int row = 1;
    int column = 1;
};

// What each echo strategy does differently, decided once for the editor.
struct EchoRules {
    bool draws_line;              // the line is drawn on the cells
    bool shows_typed_every_wait;  // characters typed are put before each wait, not in full groups
    bool takes_whole_lines;       // nothing is shown, so a plain line may be taken whole
};

constexpr EchoRules echo_rules(EchoStrategy echo) {
    switch (echo) {
        case EchoStrategy::none:
            return EchoRules{false, false, true};
        case EchoStrategy::grouped:
            return EchoRules{true, false, false};
        case EchoStrategy::as_typed:
            break;
    }
    return EchoRules{true, true, false};
}

// What one editing operation changed, for the editor to show.
struct EditChange;

// One line editor on one console and keyboard. It keeps where its line
// stands on the screen and works out every cursor move itself from the
// text positions, so that it never asks the screen where the cursor is
// after the line has started.
class LineEditor {
public:
    // lines and fast_paths: see ConsoleDevices.
    LineEditor(Console& console, platform::Keyboard& keyboard, platform::LineSource* lines, EchoStrategy echo,
               bool fast_paths)
        : console_(console), keyboard_(keyboard), lines_(lines), echo_(echo_rules(echo)), fast_paths_(fast_paths) {}

    // Edits one line on the screen until Enter; yields the raw text, valid
    // until the next line. (Ctrl+C / Ctrl+Break and the end of non-console
    // input do not return.)
    std::string_view edit_line();
    // A line for read_field. In batch a line that the keyboard already
    // holds whole, of plain characters and not too long, is taken as it
    // stands: editing its keys would change nothing but the EditLine, since
    // nothing is shown and such a line is never refused. (A line feed left
    // over from a CR LF pair, which the keyboard passes over, does nothing
    // at the start of a line.)
    // leading_spaces: as LineSource::take_plain_line's, or 0.
    std::string_view take_line(std::size_t& leading_spaces) {
        if (echo_.takes_whole_lines && fast_paths_ && lines_ != nullptr) {
            if (const std::optional<std::string_view> whole =
                    lines_->take_plain_line(max_line_length, leading_spaces)) {
                return *whole;
            }
        }
        leading_spaces = 0;
        return edit_line();
    }

private:
    struct Before {
        int cursor;
        int length;
    };

    Before before() const { return Before{line_.cursor, line_.length}; }
    void begin_line();
    std::optional<platform::Key> next_key();
    void apply_key(const platform::Key& key);
    void hold_typed(std::uint8_t code);
    void take_waiting_characters();
    void put_typed_ahead();
    [[noreturn]] void input_ended();

    EditChange run_operation(EditChange (*operation)(EditLine&));
    void show(Before before, const EditChange& change);

    void write(std::string_view codes);
    void step_back(int cells);
    void settle_pending_position();
    void redraw(int first_changed, int old_cursor, int old_length);
    void move_over(int old_cursor);

    Console& console_;
    platform::Keyboard& keyboard_;
    platform::LineSource* lines_;
    EchoRules echo_;
    bool fast_paths_;
    EditLine line_;  // reset for each line; its arrays are never cleared
    ScreenPlace at_{};  // where the screen cursor stands
};

}  // namespace console
