#pragma once
// How character output reaches a redirected standard output: each code is
// one byte, except 10 and 13, which both become CR LF; the stream column
// goes back to 1 after 10 to 13, to the next tab stop after 9, and on by
// one after any other code. The rules are templates over where the bytes
// go, so that the screens recorded when the program is compiled follow the
// same rules as the stream does at run time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/code_runs.h"

namespace console {

inline constexpr std::string_view stream_line_end = "\r\n";

// Past the right edge every column behaves alike, so the column stops
// growing here.
inline constexpr int stream_column_limit = 255;

// The codes that change the column otherwise than by one.
enum class StreamCode : std::uint8_t { plain, tab, line_end, column_reset };

inline constexpr std::array<StreamCode, 256> stream_code_table = make_code_table(std::array{
    CodeEntry<StreamCode>{9, StreamCode::tab},
    CodeEntry<StreamCode>{10, StreamCode::line_end},
    CodeEntry<StreamCode>{11, StreamCode::column_reset},
    CodeEntry<StreamCode>{12, StreamCode::column_reset},
    CodeEntry<StreamCode>{13, StreamCode::line_end},
});
static_assert(marks_only_control_codes(stream_code_table));

constexpr int column_after(int column, std::size_t count) {
    const auto room = static_cast<std::size_t>(stream_column_limit - column);
    return column + static_cast<int>(std::min(count, room));
}

// To the next tab stop, as a viewer of the text would show it.
constexpr int tab_stop(int column) {
    constexpr int tab_width = 8;
    return std::min(column - (column - 1) % tab_width + tab_width, stream_column_limit);
}

// Whether an item of `length` codes fits between `column` and the end of
// an 80-column row.
constexpr bool fits_on_row(std::size_t length, int column) {
    constexpr int full_row_column = 81;
    return column <= full_row_column && length <= static_cast<std::size_t>(full_row_column - column);
}

template <typename Append>
constexpr void stream_new_line(int& column, Append& append) {
    append(stream_line_end);
    column = 1;
}

// put_char for each code of the text.
template <typename Append>
constexpr void stream_codes(std::string_view text, int& column, Append& append) {
    for_each_run(
        text, stream_code_table,
        [&](std::string_view run) {
            append(run);
            column = column_after(column, run.size());
        },
        [&](StreamCode kind, std::string_view code) {
            switch (kind) {
                case StreamCode::plain:
                    break;
                case StreamCode::tab:
                    append(code);
                    column = tab_stop(column);
                    break;
                case StreamCode::column_reset:
                    append(code);
                    column = 1;
                    break;
                case StreamCode::line_end:
                    stream_new_line(column, append);
                    break;
            }
        });
}

// One item of print_text: moved whole to the next line when it does not
// fit, unless the column is 1. The stream column takes the place of the
// cursor column.
template <typename Append>
constexpr void stream_item(std::string_view text, int& column, Append& append) {
    if (text.empty()) {
        return;
    }
    if (column > 1 && !fits_on_row(text.size(), column)) {
        stream_new_line(column, append);
    }
    stream_codes(text, column, append);
}

}  // namespace console
