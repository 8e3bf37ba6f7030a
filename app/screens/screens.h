#pragma once
// The calculator application: the title screen, the main loop with its menu,
// and the four calculators.

namespace console {
class Console;
}

namespace app {

// Program entry after the console is set up: the title screen, then the
// main loop, which never returns (the program ends inside it).
void run_velmorax(console::Console& console);

void run_main_loop(console::Console& console);

void find_capacitive_reactance(console::Console& console);
void find_capacitance(console::Console& console);
void find_inductive_reactance(console::Console& console);
void find_inductance(console::Console& console);

}  // namespace app
