/*
 * Checks the text chosen for each error number, the exact bytes of a report, and the address an
 * error carries from the place that raised it. The first two tests pass in their own values; the
 * third catches what raise_error throws.
 */
#include "console/fatal_errors.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

using console::RunTimeError;

TEST(ErrorMessages, KnownNumbersAndUnprintable) {
    // Numbers with no text of their own, here 0, 1 and 255, get the fallback instead of failing.
    const std::pair<int, std::string_view> cases[] = {
        {5, "Illegal function call"},  {6, "Overflow"},
        {7, "Out of memory"},          {11, "Division by zero"},
        {13, "Type mismatch"},         {14, "Out of string space"},
        {16, "String formula too complex"},
        {62, "Input past end of file"},
        {console::out_of_stack_space, "Out of stack space"},
        {console::string_space_corrupt, "String space corrupt"},
        {1, "Unprintable error"},      {0, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) {
        EXPECT_EQ(console::error_message(number), message) << number;
    }
}

TEST(ErrorReport, ExactBytes) {
    const RunTimeError error{6, {0x1A2B, 0x00C0}};
    EXPECT_EQ(console::error_report(error),
              "\r\nOverflow in module VELMORAX at address 1A2B:00C0\r\n");
}

TEST(ErrorReport, EachPlaceThatRaisesHasItsOwnStableAddress) {
    // Both calls raise number 6, so only the place of the call can make the addresses differ; a
    // repeated call must give the same one.
    auto location_of_line = [](int which) {
        try {
            if (which == 0) {
                console::raise_error(6);
            }
            console::raise_error(6);
        } catch (const RunTimeError& error) {
            return std::pair{error.location.segment, error.location.offset};
        }
        return std::pair<std::uint16_t, std::uint16_t>{};
    };
    EXPECT_NE(location_of_line(0), location_of_line(1));
    EXPECT_EQ(location_of_line(1), location_of_line(1));
}

}  // namespace
