// VELMORAX: reactance, capacitance and inductance at one frequency, and
// for scripts the frequency itself.

#include <unistd.h>

#include <new>
#include <string_view>

#include "app/form/command_line.h"
#include "app/form/streams.h"
#include "app/screens/screens.h"
#include "console/console.h"
#include "console/console_devices.h"
#include "numbers/numeric.h"
#include "console/program.h"
#include "platform/session.h"
#include "platform/storage_reserve.h"

namespace {

constexpr int start_up_failure_status = 255;

int start_up_failed() {
    constexpr std::string_view message = "Error during run-time initialization";
    (void)!write(STDOUT_FILENO, message.data(), message.size());
    return start_up_failure_status;
}

int run_session() {
    const platform::OpenedSession opened = platform::open_session();
    if (!opened.session) {
        return start_up_failed();
    }
    platform::Session& session = *opened.session;
    numbers::set_floating_point_environment();
    console::Console console(console::make_console_devices(session, opened.mode));
    console::run_program(console, app::run_velmorax);
}

}  // namespace

int main(int argc, char** argv) {
    // Storage that runs out before the program runs is a start-up failure;
    // the session, when it was opened, has given the terminal back by then.
    if (!platform::hold_storage_reserve()) {
        return start_up_failed();
    }
    app::StandardStreams streams;
    try {
        if (auto status = app::handle_command_line(argc, argv, streams)) {
            return *status;
        }
        return run_session();
    } catch (const std::bad_alloc&) {
        return start_up_failed();
    }
}
