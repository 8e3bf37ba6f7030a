#pragma once
// read_field: the system's only input operation. Writes the prompt, edits
// one line in place with a small line editor, and yields the line reduced
// to one field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "platform/keyboard.h"

namespace console {

using FieldText = std::string;

inline constexpr std::size_t max_line_length = 255;
inline constexpr std::size_t max_typed_ahead = 16;

// What read_field writes before the line: any text, possibly empty.
// Whether it holds only glyphs is looked at once, when it is made, so that
// a constant prompt is looked at when the program is compiled and then
// written as it stands.
class Prompt {
public:
    constexpr Prompt(std::string_view text) : text_(text), only_glyphs_(holds_only_glyphs(text)) {}
    constexpr Prompt(const char* text) : Prompt(std::string_view(text)) {}
    constexpr std::string_view text() const { return text_; }
    constexpr bool only_glyphs() const { return only_glyphs_; }

private:
    std::string_view text_;
    bool only_glyphs_;
};

FieldText read_field(Console& console, const Prompt& prompt);

// Reduces a raw typed line to one field, a piece of the line itself;
// nothing when the line holds more than one field and must be asked for
// again.
std::optional<std::string_view> line_to_field(std::string_view line);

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

// Edits one line on the screen until Enter; yields the raw text, which
// stays in `line`. (Ctrl+C / Ctrl+Break and the end of non-console input
// do not return.)
std::string_view edit_line(Console& console, EditLine& line);

// The steps edit_line is made of, open so that the editor can be driven key
// by key: start a line (settling a cursor left past column 80), act on one
// key, and put the characters typed ahead into the text.
EditLine begin_edit_line(Console& console);
void apply_key(Console& console, EditLine& line, const platform::Key& key);
void put_typed_ahead(Console& console, EditLine& line);
std::string_view line_text(const EditLine& line);

}  // namespace console
