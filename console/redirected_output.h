#pragma once
// Character output to a redirected standard output: code page 437 bytes
// by the rules of redirected_text.h, collected in one buffer and handed to
// the stream in large writes.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/output.h"
#include "platform/stream.h"

namespace console {

class RedirectedOutput final : public Output {
public:
    // typed_lines_echoed: the terminal itself has shown each typed line and
    // its line end (line by line on a terminal that cannot place the
    // cursor), so the stream is only told that a line has ended.
    RedirectedOutput(platform::Stream& target, bool typed_lines_echoed);

    // Where a viewer of the text would be, counted from 1.
    int column() const { return column_; }

    void put_chars(std::string_view codes) override;
    void new_line() override;
    void print_item(std::string_view text) override;
    void bell() override;
    void end_typed_line(std::string_view line) override;
    void write_standard_output(std::string_view text) override;
    bool take_recorded(const Screen& screen) override;
    // Hands the collected bytes on to the stream. A write that fails
    // throws OutputFailure: the rest of the run would be lost unseen.
    void flush() override;
    void hand_on();

    // What the buffer holds before it is handed on: a batch run waits for
    // no key, so without this nothing would go before the end. The stream
    // behind it keeps nothing back, so each block is one write: the fewer
    // writes, the faster a batch run, and a large block costs a start-up no
    // more than one mapping.
    static constexpr std::size_t block_size = std::size_t{1024} * 1024;

    // Bytes as they are, the column left alone. The common case, a piece
    // that fits, is a copy with no call around it.
    void operator()(std::string_view bytes) {
        if (bytes.size() > capacity_ - size_) {
            append_beyond_room(bytes);
            return;
        }
        std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }

private:
    void append_beyond_room(std::string_view bytes);

    platform::Stream& target_;
    bool typed_lines_echoed_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = block_size;
    std::size_t size_ = 0;
    int column_ = 1;
};

}  // namespace console
