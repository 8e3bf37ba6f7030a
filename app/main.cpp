// VELMORAX: reactance, capacitance and inductance at one frequency.

#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "console/program.h"
#include "console/numeric.h"
#include "console/text_screen.h"
#include "platform/session.h"

int main() {
    std::string why;
    std::unique_ptr<platform::Session> session = platform::open_session(why);
    if (!session) {
        constexpr std::string_view message = "Error during run-time initialization";
        (void)!write(STDOUT_FILENO, message.data(), message.size());
        return 255;
    }
    console::set_floating_point_environment();

    const platform::StreamKinds kinds = session->stream_kinds();
    console::ConsoleDevices devices;
    devices.display = session->display();
    devices.keyboard = &session->keyboard();
    devices.output = &session->output();
    devices.process = &session->process();
    devices.stdin_is_console = kinds.stdin_is_terminal;
    devices.stdout_is_console = kinds.stdout_is_terminal;
    console::open_screen(devices);

    console::run_program(app::run_velmorax);
}
