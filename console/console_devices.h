#pragma once
// The devices the console works through for one run, put together in one
// place from whatever provides them: the session, or the tests' fakes.

#include <chrono>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/line_source.h"
#include "platform/process.h"
#include "platform/run_mode.h"
#include "platform/session.h"
#include "platform/stream.h"

namespace console {

struct ConsoleDevices {
    platform::Display* display = nullptr;  // null: nothing is shown
    platform::Keyboard* keyboard = nullptr;
    // The keyboard's keys a block or a line at a time; null: key by key.
    platform::LineSource* lines = nullptr;
    platform::Stream* output = nullptr;  // standard output
    platform::Stream* errors = nullptr;  // standard error; null: what goes there is dropped
    platform::Process* process = nullptr;
    // Where output goes and how a typed line is shown, decided once when the
    // session was opened.
    platform::RunMode mode;
    // The short pause before the end sequence's key wait.
    std::chrono::milliseconds key_pause_delay{150};
    // Screens written from their recorded bytes and batch lines taken whole
    // from the input; off, every step and every key goes the plain way,
    // which must give the same bytes.
    bool fast_paths = true;
};

ConsoleDevices make_console_devices(platform::Display* display, platform::Keyboard& keyboard,
                                    platform::Stream& output, platform::Stream& errors, platform::Process& process,
                                    platform::RunMode mode);

ConsoleDevices make_console_devices(platform::Session& session, platform::RunMode mode);

}  // namespace console
