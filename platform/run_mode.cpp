/*
 * Maps which standard streams are the terminal to a RunMode; whatever no branch sets keeps its
 * default, stream and none.
 */
#include "platform/run_mode.h"

#include "platform/session.h"

namespace platform {

RunMode run_mode_for(const StreamKinds& kinds, bool line_by_line) {
    RunMode mode;
    if (line_by_line) {
        mode.typed_lines_echoed = kinds.stdin_is_console && kinds.stdout_is_console;
        return mode;
    }
    if (kinds.stdout_is_console) {
        mode.output = OutputStrategy::cells;
    } else if (kinds.stdin_is_console) {
        // Standard output records the session while the terminal shows it.
        mode.output = OutputStrategy::both;
    }
    // Keys piped in with output on the terminal give cells and grouped; both redirected leaves
    // stream and none.
    if (kinds.stdin_is_console) {
        mode.echo = EchoStrategy::as_typed;
    } else if (kinds.stdout_is_console) {
        mode.echo = EchoStrategy::grouped;
    }
    return mode;
}

}  // namespace platform
