#pragma once
// read_field: the system's only input operation. Writes the prompt, edits
// one line in place with a small line editor, and yields the line reduced
// to one field.

#include <optional>
#include <string>
#include <string_view>

namespace console {

using FieldText = std::string;

inline constexpr std::size_t max_line_length = 255;

FieldText read_field(std::string_view prompt);

// Reduces a raw typed line to one field; empty when the line holds more than
// one field and must be asked for again.
std::optional<FieldText> line_to_field(std::string_view line);

// Edits one line on the screen until Enter; yields the raw text.
// (Ctrl+C / Ctrl+Break and the end of non-console input do not return.)
std::string edit_line();

}  // namespace console
