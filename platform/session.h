#pragma once
// The process's hold on its terminal and standard streams for one run.
// open_session decides once which of standard input and output are the
// terminal and opens the session that fits: a terminal session (raw mode,
// the signal handlers that give the terminal back, the display and the
// keyboard), or a line session (batch, or a terminal that cannot place the
// cursor). The console layer works through what it gives.

#include <memory>

#include "platform/display.h"
#include "platform/fd_stream.h"
#include "platform/keyboard.h"
#include "platform/line_source.h"
#include "platform/process.h"
#include "platform/run_mode.h"
#include "platform/stream.h"
#include "platform/system_error.h"

namespace platform {

struct StreamKinds {
    bool stdin_is_console = false;
    bool stdout_is_console = false;
};

// Decided once at start (isatty on descriptors 0 and 1).
StreamKinds detect_stream_kinds();

// The standard descriptors to read and write: -1 for one closed at start,
// whose reads and writes fail as on a closed descriptor.
struct StandardDescriptors {
    int input = 0;
    int output = 1;
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session() = default;
    // Null when no terminal is in use (both streams redirected and no screen is shown).
    virtual Display* display() = 0;
    virtual Keyboard& keyboard() = 0;
    // The keyboard's keys a block or a line at a time, where they come
    // from a file or a pipe; null where they come one at a time.
    virtual LineSource* line_source() = 0;
    virtual Stream& output() = 0;
    Stream& errors() { return errors_; }
    // Puts the terminal back as it was found: settings, auto-wrap, cursor
    // visibility and shape, default colours. Safe to call more than once.
    virtual void restore() = 0;
    // Ends the process after restore, without unwinding: the session's
    // destructor does not run.
    Process& process() { return end_; }

private:
    class End final : public Process {
    public:
        explicit End(Session& session) : session_(session) {}
        void give_back() override { session_.restore(); }
        [[noreturn]] void end(int status) override;
        [[noreturn]] void end_by_broken_pipe() override;

    private:
        Session& session_;
    };
    FdStream errors_{2};
    End end_{*this};
};

// The session and how the console runs on it, or why none could be opened
// (EIO: started in the background, and nothing can bring it to the
// foreground).
struct OpenedSession {
    std::unique_ptr<Session> session;
    SystemError error;
    RunMode mode;
};

OpenedSession open_session();

}  // namespace platform
