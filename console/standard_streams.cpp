/*
 * Ties the platform's block read and full write to descriptors 0, 1 and 2, returning the outcome
 * except for standard error.
 */
#include "console/standard_streams.h"

#include <unistd.h>

#include "platform/fd_stream.h"

namespace console {

platform::ReadResult read_stdin(char* buffer, std::size_t size) {
    return platform::read_block(STDIN_FILENO, buffer, size);
}

platform::SystemError write_stdout(std::string_view text) { return platform::write_all(STDOUT_FILENO, text); }

void write_stderr(std::string_view text) { (void)platform::write_all(STDERR_FILENO, text); }

}  // namespace console
