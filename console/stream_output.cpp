#include "console/stream_output.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/code_runs.h"

namespace console {

namespace {

constexpr int tab_width = 8;
constexpr int column_limit = 255;

// The codes that change the column otherwise than by one.
enum class StreamCode : std::uint8_t { plain, tab, line_end, column_reset };

using StreamEntry = CodeEntry<StreamCode>;

constexpr std::array stream_entries{
    StreamEntry{9, StreamCode::tab},           StreamEntry{10, StreamCode::line_end},
    StreamEntry{11, StreamCode::column_reset}, StreamEntry{12, StreamCode::column_reset},
    StreamEntry{13, StreamCode::line_end},
};

constexpr std::array<StreamCode, 256> stream_table = make_code_table(stream_entries);
static_assert(marks_only_control_codes(stream_table));

void advance_column(int& column, std::size_t count) {
    const auto room = static_cast<std::size_t>(column_limit - column);
    column += static_cast<int>(std::min(count, room));
}

std::string_view one_code(const std::uint8_t& code) { return {reinterpret_cast<const char*>(&code), 1}; }

// To the next tab stop, as a viewer of the text would show it.
int tab_stop(int column) { return std::min(column - (column - 1) % tab_width + tab_width, column_limit); }

}  // namespace

void StreamOutput::open(platform::Stream* target, bool redirected) {
    target_ = target;
    size_ = 0;
    if (redirected && !buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(block_size);  // only written parts are read
        capacity_ = block_size;
    }
}

void StreamOutput::append_beyond_room(std::string_view bytes) {
    hand_on();
    if (bytes.size() > capacity_) {
        if (target_ != nullptr) {
            target_->write(bytes);
        }
        return;
    }
    append(bytes);
}

void StreamOutput::write(std::string_view bytes) { append(bytes); }

void StreamOutput::hand_on() {
    if (target_ != nullptr && size_ > 0) {
        target_->write({buffer_.get(), size_});
    }
    size_ = 0;
}

void StreamOutput::flush() {
    hand_on();
    if (target_ != nullptr) {
        target_->flush();
    }
}

// Most texts hold no code below 32: copied as they are, and the column
// moves on. One pass both copies and finds the smallest code, which the
// compiler does sixteen codes at a time; a text with a smaller one is
// copied again code by code.
void StreamOutput::append_text(std::string_view text, int& column) {
    if (text.size() <= capacity_ - size_) {
        char* const out = buffer_.get() + size_;
        std::uint8_t smallest = 0xFF;
        for (std::size_t i = 0; i < text.size(); ++i) {
            out[i] = text[i];
            smallest = std::min(smallest, static_cast<std::uint8_t>(text[i]));
        }
        if (smallest >= first_unmarked_code) {
            size_ += text.size();
            advance_column(column, text.size());
            return;
        }
    }
    append_with_codes(text, column);
}

void StreamOutput::append_with_codes(std::string_view text, int& column) {
    for_each_run(
        text, stream_table,
        [this, &column](std::string_view run) {
            append(run);
            advance_column(column, run.size());
        },
        [this, &column](StreamCode kind, std::uint8_t code) {
            switch (kind) {
                case StreamCode::plain:
                    break;
                case StreamCode::tab:
                    append(one_code(code));
                    column = tab_stop(column);
                    break;
                case StreamCode::column_reset:
                    append(one_code(code));
                    column = 1;
                    break;
                case StreamCode::line_end:
                    append_line_end(column);
                    break;
            }
        });
}

}  // namespace console
