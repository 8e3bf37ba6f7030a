#pragma once
// A number's text written in place by one of numbers' put functions, into
// a buffer marked all through, so that a test sees any byte stored before
// the text or past its room.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "numbers/number_display.h"

namespace testing_support {

struct InPlaceText {
    std::string text;             // "(none)" where the function gave no end
    bool stayed_in_room = false;  // nothing stored before it or past text_room
};

// put(char* out) gives the text's end, or nullptr.
template <typename Put>
InPlaceText in_place_text(Put put) {
    constexpr char mark = '#';
    constexpr std::size_t margin = 16;
    std::array<char, margin + numbers::text_room + margin> buffer{};
    buffer.fill(mark);
    char* const out = buffer.data() + margin;
    const char* const end = put(out);
    auto untouched = [](const char* from, const char* to) {
        return std::all_of(from, to, [](char c) { return c == mark; });
    };
    InPlaceText written;
    written.text = end == nullptr ? std::string("(none)") : std::string(static_cast<const char*>(out), end);
    written.stayed_in_room = untouched(buffer.data(), out) &&
                             untouched(out + numbers::text_room, buffer.data() + buffer.size());
    return written;
}

}  // namespace testing_support
