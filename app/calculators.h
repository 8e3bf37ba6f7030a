#pragma once
// The four calculators' tables, for what computes without the screens: the
// command line takes each one's formula and result table from here, so that
// it shows exactly what the screen shows.

#include "app/screens/calculator_frame.h"

namespace app {

extern const Calculator& capacitive_reactance_calculator;
extern const Calculator& capacitance_calculator;
extern const Calculator& inductive_reactance_calculator;
extern const Calculator& inductance_calculator;

}  // namespace app
