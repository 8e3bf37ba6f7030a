#include "console/text.h"

#include <algorithm>
#include <cstddef>

#include "console/fatal_errors.h"

namespace console {

namespace {

void check_count(long n) {
    if (n < 0) {
        raise_error(ErrorSite::negative_count);
    }
}

bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char lower_of(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string left_text(std::string_view text, long n) {
    check_count(n);
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string lower_text(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower_of);
    return result;
}

bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

// Blanks first, one comparison a code: a long run of them is common, a tab
// or a line feed among them is not, and the test for all three costs two
// comparisons a blank.
std::string_view without_leading_blanks(std::string_view text) {
    std::string_view::const_iterator start =
        std::find_if_not(text.begin(), text.end(), [](char c) { return c == ' '; });
    if (start != text.end() && is_leading_blank(*start)) {
        start = std::find_if_not(start, text.end(), is_leading_blank);
    }
    return {start, text.end()};
}

}  // namespace console
