#pragma once
// The screens: the title screen, the main loop with its menu, and the
// calculators' screens, one for each calculation on the menu.

namespace console {
class Console;
}

namespace app {

// Program entry after the console is set up: the title screen, then the
// main loop, which never returns (the program ends inside it).
void run_velmorax(console::Console& console);

void run_main_loop(console::Console& console);

}  // namespace app
