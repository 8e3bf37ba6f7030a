#pragma once
// The small text helpers the screens use.

#include <string>
#include <string_view>

namespace console {

// The first n characters (error 5 when n is negative).
std::string left_text(std::string_view text, long n);
// Only the letters A to Z change case.
std::string lower_text(std::string_view text);
bool texts_equal(std::string_view a, std::string_view b);

}  // namespace console
