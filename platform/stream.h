#pragma once
// Standard output when it is a file or a pipe: a byte stream.

#include <string_view>

namespace platform {

class Stream {
public:
    virtual ~Stream() = default;
    virtual void write(std::string_view bytes) = 0;
    // Hand everything buffered to the operating system. Called before every
    // read of the keyboard that would wait, and at the end of the run.
    virtual void flush() = 0;
};

}  // namespace platform
