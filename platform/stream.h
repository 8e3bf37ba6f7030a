#pragma once
// Standard output when it is a file or a pipe, and standard error: byte
// streams.

#include <string_view>

#include "platform/system_error.h"

namespace platform {

class Stream {
public:
    virtual ~Stream() = default;
    // Writes all of `bytes` before it returns; when that fails the rest is
    // dropped and the error returned.
    virtual SystemError write(std::string_view bytes) = 0;
};

}  // namespace platform
