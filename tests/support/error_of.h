#pragma once
// The run-time error an operation raises.

#include <functional>

#include "console/run_time_errors.h"

namespace testing_support {

// The error number the operation raises, or 0 when it completes.
inline int error_of(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const console::RunTimeError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace testing_support
