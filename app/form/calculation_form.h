#pragma once
// The calculations of the table from the command line, for scripts: one
// from its two values given as arguments, or one for each line of standard
// input. The arithmetic and the result rows are the screens' own, so a
// result line is exactly what the screen shows after its result label.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/calculations.h"
#include "app/form/engineering_value.h"
#include "app/form/si_text.h"
#include "app/form/streams.h"

namespace app {

enum class OutputStyle : std::uint8_t {
    shown,  // the screen's text, 1.59 KΩ, or the engineering notation, 1.59 kΩ
    value,  // the Single (the Double with --exact) in base units, shortest: 1589.9999
    json,   // one object a calculation
};

struct FormRequest {
    const Calculation* calculation = nullptr;
    std::string_view typed_name;  // as given, to name it in refusals
    OutputStyle style = OutputStyle::shown;
    bool si = false;     // the shown text in engineering notation
    bool exact = false;  // 2 pi itself, in double precision; shown as with si
    int digits = default_si_digits;  // of the engineering notation
    // The two values; none: pairs from standard input.
    std::optional<std::array<std::string_view, 2>> values;
};

// The length of the UTF-8 character that a non-empty `text` begins with, 0
// when it begins with no well-formed one.
std::size_t utf8_length(std::string_view text);

// A text as typed, in quotes; control codes are shown as '?', so that none
// reaches a terminal.
std::string quoted(std::string_view text);

// For values split at a blank, as in `xc 100 pF 1 MHz`: "; write each value
// without a blank: '100pF' '1MHz'" when joining neighbours gives the
// calculation's two values, otherwise nothing.
std::string split_values_hint(const Calculation& calculation, std::span<const std::string_view> values);

// Runs the request and gives the exit status: 0; 1 when a value, a result
// or a line was refused (each named on standard error, the rest still
// computed); 255 or 141 when standard output failed, as in batch. From
// standard input every line gives one line of output, in order: a blank
// line, a comment or a refused line an empty one, or with --json for a
// refused line an object naming it. `utf8`: the ohm sign as UTF-8,
// otherwise as the screens' ASCII stand-in; JSON is UTF-8 always.
int run_form(Streams& streams, const FormRequest& request, bool utf8);

}  // namespace app
