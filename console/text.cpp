/*
 * Small string helpers that return a new string or a comparison and leave their input alone; a
 * negative count raises an error.
 */
#include "console/text.h"

#include <algorithm>
#include <cstddef>

#include "console/run_time_errors.h"

namespace console {

namespace {

void check_count(long n) {
    if (n < 0) {
        raise_error(ErrorSite::negative_count);
    }
}

char lower_of(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string left_text(std::string_view text, long n) {
    // Has to come before the cast, which would turn a negative n into a huge count.
    check_count(n);
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string lower_text(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower_of);
    return result;
}

bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

}  // namespace console
