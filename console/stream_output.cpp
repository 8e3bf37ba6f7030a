#include "console/stream_output.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/code_runs.h"

namespace console {

namespace {

constexpr int tab_width = 8;
constexpr int column_limit = 255;
constexpr std::string_view line_end = "\r\n";
// A batch run waits for no key, so nothing would be handed on before the
// end; past this much the bytes go on without a flush.
constexpr std::size_t hand_on_size = std::size_t{256} * 1024;

// The codes that change the column otherwise than by one.
enum class StreamCode : std::uint8_t { plain, tab, line_end, column_reset };

struct StreamEntry {
    std::uint8_t code;
    StreamCode kind;
};

constexpr std::array stream_entries{
    StreamEntry{9, StreamCode::tab},           StreamEntry{10, StreamCode::line_end},
    StreamEntry{11, StreamCode::column_reset}, StreamEntry{12, StreamCode::column_reset},
    StreamEntry{13, StreamCode::line_end},
};

constexpr std::array<StreamCode, 256> make_stream_table() {
    std::array<StreamCode, 256> table{};
    table.fill(StreamCode::plain);
    for (const StreamEntry& entry : stream_entries) {
        table[entry.code] = entry.kind;
    }
    return table;
}

constexpr std::array<StreamCode, 256> stream_table = make_stream_table();
static_assert(marks_only_control_codes(stream_table));

void advance_column(int& column, std::size_t count) {
    const auto room = static_cast<std::size_t>(column_limit - column);
    column += static_cast<int>(std::min(count, room));
}

// To the next tab stop, as a viewer of the text would show it.
int tab_stop(int column) { return std::min(column - (column - 1) % tab_width + tab_width, column_limit); }

}  // namespace

void StreamOutput::open(platform::Stream* target) {
    target_ = target;
    bytes_.clear();
}

void StreamOutput::write(std::string_view bytes) {
    bytes_.append(bytes);
    hand_on_when_large();
}

void StreamOutput::hand_on() {
    if (target_ != nullptr && !bytes_.empty()) {
        target_->write(bytes_);
    }
    bytes_.clear();
}

void StreamOutput::flush() {
    hand_on();
    if (target_ != nullptr) {
        target_->flush();
    }
}

void StreamOutput::hand_on_when_large() {
    if (bytes_.size() >= hand_on_size) {
        hand_on();
    }
}

void StreamOutput::append_text(std::string_view text, int& column) {
    for_each_run(
        text, stream_table,
        [this, &column](std::string_view run) {
            bytes_.append(run);
            advance_column(column, run.size());
        },
        [this, &column](StreamCode kind, std::uint8_t code) {
            switch (kind) {
                case StreamCode::plain:
                    break;
                case StreamCode::tab:
                    bytes_.push_back(static_cast<char>(code));
                    column = tab_stop(column);
                    break;
                case StreamCode::column_reset:
                    bytes_.push_back(static_cast<char>(code));
                    column = 1;
                    break;
                case StreamCode::line_end:
                    append_line_end(column);
                    break;
            }
        });
    hand_on_when_large();
}

void StreamOutput::append_line_end(int& column) {
    bytes_.append(line_end);
    column = 1;
}

}  // namespace console
