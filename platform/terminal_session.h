#pragma once
// A terminal that can place the cursor, on standard input, standard output
// or both: raw mode, the screen drawn on it, its keys decoded, and job
// control (the suspend key, a stop, a continue in the background).

#include "platform/session.h"
#include "platform/terminal_capabilities.h"

namespace platform {

// Everything that can fail is set up before the terminal is taken; when
// something does, the terminal is left as it was and the error says why.
OpenedSession open_terminal_session(StreamKinds kinds, StandardDescriptors descriptors,
                                    const TerminalCapabilities& capabilities);

}  // namespace platform
