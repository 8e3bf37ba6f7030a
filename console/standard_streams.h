#pragma once
// The standard streams as plain byte streams, for what the program answers
// without a screen (the command line): read and written straight through
// the descriptors, with no console buffer in between.

#include <cstddef>
#include <string_view>

#include "platform/system_error.h"

namespace console {

// At most `size` bytes of descriptor 0 into `buffer` (none at the end of
// the input).
platform::ReadResult read_stdin(char* buffer, std::size_t size);

// All of `text` to descriptor 1, or why the write failed.
platform::SystemError write_stdout(std::string_view text);

// Best effort: a failure to write standard error is not reported anywhere.
void write_stderr(std::string_view text);

}  // namespace console
