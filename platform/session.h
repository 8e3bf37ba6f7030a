#pragma once
// The process's hold on its terminal and standard streams for one run.
// open_session decides once which of standard input and output are the
// terminal, puts the terminal into raw mode, installs the signal handlers
// that give the terminal back, and builds the display, keyboard and stream
// the console layer works through.

#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace platform {

struct StreamKinds {
    bool stdin_is_terminal = false;
    bool stdout_is_terminal = false;
    // The terminal itself has echoed each typed line and its line end
    // (line by line on a terminal that cannot place the cursor).
    bool input_echoed = false;
};

// Decided once at start (isatty on descriptors 0 and 1).
StreamKinds detect_stream_kinds();

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session() = default;
    virtual StreamKinds stream_kinds() const = 0;
    // Null when no terminal is in use (both streams redirected and no screen is shown).
    virtual Display* display() = 0;
    virtual Keyboard& keyboard() = 0;
    virtual Stream& output() = 0;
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
        [[noreturn]] void end(int status) override;

    private:
        Session& session_;
    };
    End end_{*this};
};

// Empty when the terminal cannot be set up; `why` then says what failed.
std::unique_ptr<Session> open_session(std::string& why);

}  // namespace platform
