#pragma once
// The standard streams as plain byte streams, for what the program answers
// without a screen (the command line): read and written straight through
// the descriptors, with no console buffer in between.

#include <cstddef>
#include <string_view>

namespace console {

// At most `size` bytes of standard input into `buffer`. Returns 0 with
// `count` set (0 at the end of the input), or the errno of the failed read.
int read_standard_input(char* buffer, std::size_t size, std::size_t& count);

// All of `text`, or the errno of the write that failed.
int write_standard_output(std::string_view text);

// Best effort: a failure to write standard error is not reported anywhere.
void write_standard_error(std::string_view text);

}  // namespace console
