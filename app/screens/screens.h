#pragma once
// The screens: the title screen, the main loop with its menu, and the
// calculators' screens, one for each calculation on the menu.

namespace console {
class Console;
}

namespace app {

struct ModuleValues;

// Program entry after the console is set up: the title screen, then the
// main loop, which never returns (the program ends inside it). The module
// values are its own, or, for a test that looks at them, the caller's.
void run_velmorax(console::Console& console);
void run_velmorax(console::Console& console, ModuleValues& values);

void run_main_loop(console::Console& console, ModuleValues& values);

}  // namespace app
