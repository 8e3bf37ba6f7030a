#pragma once
// A way through the program's screens that the terminal tests follow one
// screen at a time, each compared with the in-process model for the same keys.

#include <string_view>

namespace testing_support {

struct JourneyStep {
    std::string_view keys;  // typed since the start
    std::string_view what;  // the screen they lead to
};

// The title, the menu, a bare Enter (the invalid-choice notice, which
// clears the screen and rings the bell before it waits), the menu again, a
// capacitance from 159 ohms at 1000 Hz and its result, then the menu, the
// notice and the menu once more.
inline constexpr JourneyStep invalid_choice_then_calculation[] = {
    {"", "title"},
    {"\r", "menu"},
    {"\r\r", "invalid choice"},
    {"\r\r\r", "menu after the notice"},
    {"\r\r\r2\r", "capacitance: reactance field"},
    {"\r\r\r2\r159\r", "capacitance: frequency field"},
    {"\r\r\r2\r159\r1000\r", "capacitance result"},
    {"\r\r\r2\r159\r1000\r\r", "menu after the result"},
    {"\r\r\r2\r159\r1000\r\r\r", "invalid choice again"},
    {"\r\r\r2\r159\r1000\r\r\r\r", "menu at last"},
};

}  // namespace testing_support
