#pragma once
// How the console runs on a session: where character output goes and how
// line input shows what is typed. Decided once, when the session is opened,
// from which of standard input and output are the terminal and from the
// kind of session that fits them.

#include <cstdint>

namespace platform {

struct StreamKinds;

enum class OutputStrategy : std::uint8_t {
    cells,   // standard output is the terminal
    stream,  // standard output is redirected, and no screen is shown
    both,    // standard output is redirected from a terminal that shows the screens
};

// How line input shows the line being edited.
enum class EchoStrategy : std::uint8_t {
    none,      // nothing is shown (batch, or line by line at a terminal)
    grouped,   // keys from a stream, shown on the screen as they are put in
    as_typed,  // keys from the terminal: what is typed is shown before every wait
};

struct RunMode {
    OutputStrategy output = OutputStrategy::stream;
    EchoStrategy echo = EchoStrategy::none;
    // The terminal itself has echoed each typed line and its line end (line
    // by line on a terminal that cannot place the cursor).
    bool typed_lines_echoed = false;
};

// line_by_line: the session places no cursor (batch, or a terminal that
// cannot), so that both streams are used as streams.
RunMode run_mode_for(const StreamKinds& kinds, bool line_by_line);

// The key pause of the end sequence is shown only when both streams are
// the terminal.
constexpr bool shows_key_pause(const RunMode& mode) {
    return mode.output == OutputStrategy::cells && mode.echo == EchoStrategy::as_typed;
}

}  // namespace platform
