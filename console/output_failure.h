#pragma once
// A write of standard output that failed: thrown from wherever it happens
// and caught by run_program, which ends the run at once (program.h).

#include "platform/system_error.h"

namespace console {

struct OutputFailure {
    platform::SystemError error;
};

}  // namespace console
