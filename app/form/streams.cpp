/*
 * Passes the command line's bytes to and from the console's standard streams, and turns a failed
 * read or write into an exit status. Failures are reported through the Streams object the caller
 * hands in, so a substituted stream receives the message too. A broken pipe on output is the one
 * failure that returns a status without writing any message.
 */
#include "app/form/streams.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "console/standard_streams.h"

namespace app {

namespace {

constexpr int failure_status = 255;
// What a shell reports for death by SIGPIPE.
constexpr int broken_pipe_status = 128 + 13;

int report_failure(Streams& streams, std::string_view what, platform::SystemError error) {
    std::string message = "velmorax: cannot ";
    message += what;
    message += ": ";
    // error.number is used as an errno value here, as in the EPIPE test below.
    message += std::strerror(error.number);
    message += '\n';
    streams.write_errors(message);
    return failure_status;
}

}  // namespace

platform::ReadResult StandardStreams::read_input(char* buffer, std::size_t size) {
    return console::read_stdin(buffer, size);
}

platform::SystemError StandardStreams::write_output(std::string_view text) { return console::write_stdout(text); }

void StandardStreams::write_errors(std::string_view text) { console::write_stderr(text); }

int failed_output_status(Streams& streams, platform::SystemError error) {
    if (error.number == EPIPE) {
        return broken_pipe_status;
    }
    return report_failure(streams, "write standard output", error);
}

int failed_input_status(Streams& streams, platform::SystemError error) { return report_failure(streams, "read standard input", error); }

}  // namespace app
