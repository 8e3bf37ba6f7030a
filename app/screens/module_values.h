#pragma once
// The application's module values: owned by run_velmorax for the whole run
// and put back to empty or 0 by the main loop at the top of every pass.

#include "console/line_input.h"
#include "numbers/numeric.h"

namespace app {

struct ModuleValues {
    console::FieldText title_reply;       // typed at the title screen, never looked at
    console::FieldText menu_choice_text;  // the line typed at the main menu
    numbers::Double menu_choice = 0;      // its value, never narrowed to a Single
};

}  // namespace app
