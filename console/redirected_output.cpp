#include "console/redirected_output.h"

#include "console/output_failure.h"
#include "console/redirected_text.h"
#include "console/screen_table.h"

namespace console {

// Only written parts are read, so the buffer is not cleared first.
RedirectedOutput::RedirectedOutput(platform::Stream& target, bool typed_lines_echoed)
    : target_(target), typed_lines_echoed_(typed_lines_echoed),
      buffer_(std::make_unique_for_overwrite<char[]>(block_size)) {}

namespace {

void write_or_throw(platform::Stream& target, std::string_view bytes) {
    if (const platform::SystemError error = target.write(bytes)) {
        throw OutputFailure{error};
    }
}

}  // namespace

void RedirectedOutput::append_beyond_room(std::string_view bytes) {
    hand_on();
    if (bytes.size() > capacity_) {
        write_or_throw(target_, bytes);
        return;
    }
    (*this)(bytes);
}

// Emptied first: what a failed write leaves is dropped with it.
void RedirectedOutput::hand_on() {
    const std::size_t size = size_;
    size_ = 0;
    if (size > 0) {
        write_or_throw(target_, {buffer_.get(), size});
    }
}

void RedirectedOutput::flush() { hand_on(); }

// A prompt is most often empty, or glyphs alone, which are copied as they
// stand.
void RedirectedOutput::put_chars(std::string_view codes) {
    if (codes.empty()) {
        return;
    }
    if (!holds_control_code(codes)) {
        (*this)(codes);
        column_ = column_after(column_, codes.size());
        return;
    }
    stream_codes(codes, column_, *this);
}

void RedirectedOutput::new_line() { stream_new_line(column_, *this); }

void RedirectedOutput::print_item(std::string_view text) { stream_item(text, column_, *this); }

void RedirectedOutput::bell() { stream_codes("\a", column_, *this); }

// The column after the line does not matter: the line end puts it at 1.
void RedirectedOutput::end_typed_line(std::string_view line) {
    if (typed_lines_echoed_) {
        column_ = 1;
        return;
    }
    (*this)(line);
    stream_new_line(column_, *this);
}

void RedirectedOutput::write_standard_output(std::string_view text) { (*this)(text); }

bool RedirectedOutput::take_recorded(const Screen& screen) {
    if (column_ != 1) {
        return false;
    }
    (*this)(screen.stream_bytes);
    column_ = screen.stream_end_column;
    return true;
}

}  // namespace console
