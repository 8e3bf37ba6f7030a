/*
 * Passes calls straight to block reads and writes on the standard descriptors, returning the
 * platform's error number except for standard error, where it is dropped.
 */
#include "console/standard_streams.h"

#include <unistd.h>

#include "platform/fd_stream.h"

namespace console {

int read_standard_input(char* buffer, std::size_t size, std::size_t& count) {
    const platform::ReadResult read = platform::read_block(STDIN_FILENO, buffer, size);
    count = read.count;
    return read.error.number;
}

int write_standard_output(std::string_view text) { return platform::write_all(STDOUT_FILENO, text).number; }

void write_standard_error(std::string_view text) { (void)platform::write_all(STDERR_FILENO, text); }

}  // namespace console
