// line_to_field on arbitrary raw lines: a field taken from inside the line,
// trimmed as the rules say, or a refusal only where a comma or a double
// quote makes one possible.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/line_input.h"
#include "fuzz_support.h"

namespace {

// Works out from the raw line alone where the field has to lie, then holds the result of
// console::line_to_field against that. Blanks, tabs and line feeds are skipped in front, but only
// blanks are trimmed behind. The first character after them decides between the quoted and the
// unquoted rules.
bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto field = console::line_to_field(line);

    const bool has_comma = line.find(',') != std::string_view::npos;
    const bool has_quote = line.find('"') != std::string_view::npos;
    if (!field) {
        fuzzing::require(has_comma || has_quote, "a line without comma or quote was refused");
        return 0;
    }
    fuzzing::require(field->size() <= line.size(), "the field is longer than its line");
    // An empty field is found in any line, so this only tests fields with text.
    fuzzing::require(line.find(*field) != std::string_view::npos,
                     "the field is not a piece of its line");

    std::size_t start = 0;
    while (start < line.size() && is_leading_blank(line[start])) {
        ++start;
    }
    // A quote further in does not count: a"b follows the unquoted rules.
    const bool quoted = start < line.size() && line[start] == '"';
    if (quoted) {
        // Everything up to the next quote, untrimmed.
        const std::string_view inside = line.substr(start + 1);
        // start + 1 is at most the line's size, so substr cannot throw even when the quote is the
        // last character.
        fuzzing::require(inside.substr(0, field->size()) == *field,
                         "a quoted field does not start behind its quote");
        fuzzing::require(field->find('"') == std::string::npos, "a quoted field holds a quote");
    } else {
        fuzzing::require(field->find(',') == std::string::npos, "an unquoted field holds a comma");
        fuzzing::require(field->empty() || field->back() != ' ',
                         "an unquoted field keeps a trailing blank");
        fuzzing::require(field->empty() || line.substr(start, field->size()) == *field,
                         "an unquoted field does not start at the first non-blank");
        // With a comma, only the field's start and lack of commas and trailing blanks are checked;
        // without one, its exact extent is known.
        if (!has_comma) {
            std::size_t end = line.size();
            // Stopping at start covers a line of blanks, where the expected field is empty. For "
            // 7 \t" the tab stops the trimming, so "7 \t" is expected.
            while (end > start && line[end - 1] == ' ') {
                --end;
            }
            fuzzing::require(*field == line.substr(start, end - start),
                             "a line without a comma is not the field, trimmed");
        }
    }
    return 0;
}
