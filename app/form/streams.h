#pragma once
// Standard input, output and error as the command line uses them: plain
// byte streams, no screen. Tests put streams of their own in their place.

#include <cstddef>
#include <string_view>

#include "platform/system_error.h"

namespace app {

class Streams {
public:
    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    virtual ~Streams() = default;
    // At most `size` bytes (none at the end of the input), or why the read failed.
    virtual platform::ReadResult read_input(char* buffer, std::size_t size) = 0;
    // All of it written, or why the write failed.
    virtual platform::SystemError write_output(std::string_view text) = 0;
    virtual void write_errors(std::string_view text) = 0;
};

// The process's own, through the console; main holds them.
class StandardStreams final : public Streams {
public:
    platform::ReadResult read_input(char* buffer, std::size_t size) override;
    platform::SystemError write_output(std::string_view text) override;
    void write_errors(std::string_view text) override;
};

// The exit status once standard output could not be written, the same as
// in batch: a reader that has gone (SIGPIPE, which ends the process at the
// write unless it is ignored) gives 141 quietly; any other failure gives
// "velmorax: cannot write standard output: REASON" and 255.
int failed_output_status(Streams& streams, platform::SystemError error);

// "velmorax: cannot read standard input: REASON" and 255, as in batch.
int failed_input_status(Streams& streams, platform::SystemError error);

}  // namespace app
