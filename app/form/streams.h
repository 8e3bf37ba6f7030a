#pragma once
// Standard input, output and error as the command line uses them: plain
// byte streams, no screen. Tests put streams of their own in their place.

#include <cstddef>
#include <string_view>

namespace app {

class Streams {
public:
    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    virtual ~Streams() = default;
    // 0 with `count` set (0 at the end of the input), or the errno of the read.
    virtual int read_input(char* buffer, std::size_t size, std::size_t& count) = 0;
    // 0 once all of it is written, or the errno of the write that failed.
    virtual int write_output(std::string_view text) = 0;
    virtual void write_errors(std::string_view text) = 0;
};

// The process's own, through the console; main holds them.
class StandardStreams final : public Streams {
public:
    int read_input(char* buffer, std::size_t size, std::size_t& count) override;
    int write_output(std::string_view text) override;
    void write_errors(std::string_view text) override;
};

// The exit status once standard output could not be written, the same as
// in batch: a reader that has gone (SIGPIPE, which ends the process at the
// write unless it is ignored) gives 141 quietly; any other failure gives
// "velmorax: cannot write standard output: REASON" and 255.
int failed_output_status(Streams& streams, int error);

// "velmorax: cannot read standard input: REASON" and 255, as in batch.
int failed_input_status(Streams& streams, int error);

}  // namespace app
