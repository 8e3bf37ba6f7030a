#pragma once
// Keys that arrive as bytes already read, from a file or a pipe on standard
// input: line input takes them a block or a whole line at a time instead of
// key by key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class LineSource {
public:
    virtual ~LineSource() = default;
    // Takes, without waiting, up to `most` of the keys that are characters
    // 32 to 255, stopping at any other key; their codes go to `codes`.
    // Yields the count taken.
    virtual std::size_t read_characters(std::uint8_t* codes, std::size_t most) = 0;
    // Takes, without waiting, the next line of the input when it is already
    // read whole: at most `most` characters 32 to 255 and its line end,
    // which is taken too. Yields the characters without the line end; takes
    // nothing and yields nothing when the next keys are not such a line. The
    // view lasts until the next read of a key. With a line, leading_spaces
    // is set to the count of spaces that open it: they were passed over
    // here, and the reader of the field need not scan them again.
    virtual std::optional<std::string_view> take_plain_line(std::size_t most, std::size_t& leading_spaces) = 0;
};

}  // namespace platform
