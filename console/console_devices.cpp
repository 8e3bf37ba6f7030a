/*
 * Fills in the ConsoleDevices a console is built from, keeping only pointers, so the objects
 * behind them must outlive the console.
 */
#include "console/console_devices.h"

namespace console {

ConsoleDevices make_console_devices(platform::Display* display, platform::Keyboard& keyboard,
                                    platform::Stream& output, platform::Stream& errors, platform::Process& process,
                                    platform::RunMode mode) {
    ConsoleDevices devices;
    devices.display = display;
    devices.keyboard = &keyboard;
    devices.output = &output;
    devices.errors = &errors;
    devices.process = &process;
    devices.mode = mode;
    return devices;
}

ConsoleDevices make_console_devices(platform::Session& session, platform::RunMode mode) {
    ConsoleDevices devices = make_console_devices(session.display(), session.keyboard(), session.output(),
                                                  session.errors(), session.process(), mode);
    // Only a session supplies a line source; with the other overload lines stays null and line
    // input reads key by key.
    devices.lines = session.line_source();
    return devices;
}

}  // namespace console
