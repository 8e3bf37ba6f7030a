#pragma once
// Character output while standard output is redirected: every code is one
// byte, except 10 and 13, which both become CR LF. The bytes are collected
// in one buffer and handed to the stream in one write.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/stream.h"

namespace console {

// Stands in front of the output stream for the whole console: whatever is
// written to it, raw or as codes, keeps its place in the one buffer.
class StreamOutput final : public platform::Stream {
public:
    // The buffer is had only where output is redirected: on a terminal
    // nothing goes this way, and a start-up that needs no storage cannot
    // fail for want of it.
    void open(platform::Stream* target, bool redirected);
    platform::Stream* target() const { return target_; }

    // Raw bytes, as they are.
    void write(std::string_view bytes) override;
    // Hands the collected bytes on and flushes the stream.
    void flush() override;
    // Hands the collected bytes on without flushing the stream.
    void hand_on();

    // column: where a viewer of the text would be, counted from 1. Past the
    // right edge every column behaves alike, so it stops growing at 255.
    void append_text(std::string_view text, int& column);
    void append_line_end(int& column) {
        append("\r\n");
        column = 1;
    }

    // What the buffer holds before it is handed on without a flush: a batch
    // run waits for no key, so without this nothing would go before the end.
    // The stream behind it keeps nothing back, so each block is one write;
    // large blocks measured faster in batch (1 MiB against 64 KiB: 3.7 and
    // 4.2 times cat) and cost a start-up no more than one mapping.
    static constexpr std::size_t block_size = std::size_t{1024} * 1024;

private:
    // The common case, a piece that fits, is a copy with no call around it.
    void append(std::string_view bytes) {
        if (bytes.size() > capacity_ - size_) {
            append_beyond_room(bytes);
            return;
        }
        std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void append_beyond_room(std::string_view bytes);
    void append_with_codes(std::string_view text, int& column);

    platform::Stream* target_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;  // 0 without a buffer: everything goes straight on
    std::size_t size_ = 0;
};

}  // namespace console
