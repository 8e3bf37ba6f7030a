#pragma once
// The calculator application: the title screen, the main loop with its menu,
// and the four calculators.

namespace app {

// Program entry after the console is set up: the title screen, then the
// main loop, which never returns (the program ends inside it).
void run_velmorax();

void run_main_loop();

void find_capacitive_reactance();
void find_capacitance();
void find_inductive_reactance();
void find_inductance();

}  // namespace app
