// set_colour and locate called with two whole numbers act exactly as with
// two given optional values: same checks, same state, same error at the same
// address.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "console/fatal_errors.h"
#include "console/text_screen.h"
#include "support/fake_devices.h"

namespace {

using testing_support::ConsoleFakes;

// What a call leaves behind: the error number, with 0 for a call that returned normally, and the
// screen state read afterwards. The defaulted comparison covers each field, so a difference in one
// of them fails the test.
struct Outcome {
    int error = 0;
    int row = 0;
    int column = 0;
    int foreground = 0;
    int background = 0;
    int attribute = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Runs one call from a fixed start and reports the result. The cursor is put at 3,4 and the
// colours at 2,5 first, so a refused call that still moved something shows up against those
// values. That setup stands outside the try block: an error there ends the test instead of passing
// for the outcome of the call.
template <typename Call>
Outcome outcome_of(bool key_line, Call call) {
    ConsoleFakes fakes(false, false);
    if (key_line) {
        console::toggle_key_line();
    }
    console::locate(3, 4);
    console::set_colour(2, 5);
    Outcome outcome;
    try {
        call();
    } catch (const console::RunTimeError& error) {
        outcome.error = error.number;
    }
    // The state is read after a refusal as well as after success, while the fakes are still alive.
    const console::TextScreen& s = console::text_screen();
    outcome.row = s.row;
    outcome.column = s.column;
    outcome.foreground = s.foreground;
    outcome.background = s.background;
    outcome.attribute = s.attribute;
    return outcome;
}

// Values on both sides of the limits. The last needs a long of more than 32 bits; its low 32 bits
// are zero, so narrowing it before the range check would make it look like 0.
const std::vector<long> edge_values = {-1, 0, 1, 7, 8, 15, 16, 24, 25, 26, 31, 32, 79, 80, 81, 1L << 40};

// 16 rows by 16 columns with the key line off and on gives 512 pairs, each run once in either form
// from its own fresh start.
TEST(WholeNumberCalls, LocateActsAsWithOptionals) {
    for (bool key_line : {false, true}) {
        for (long row : edge_values) {
            for (long column : edge_values) {
                const Outcome expected = outcome_of(key_line, [&] {
                    console::locate(std::optional<long>(row), std::optional<long>(column));
                });
                const Outcome actual = outcome_of(key_line, [&] { console::locate(row, column); });
                EXPECT_EQ(actual, expected) << "row " << row << ", column " << column << ", key line " << key_line;
            }
        }
    }
}

TEST(WholeNumberCalls, SetColourActsAsWithOptionals) {
    for (long foreground : edge_values) {
        for (long background : edge_values) {
            const Outcome expected = outcome_of(false, [&] {
                console::set_colour(std::optional<long>(foreground), std::optional<long>(background));
            });
            const Outcome actual = outcome_of(false, [&] { console::set_colour(foreground, background); });
            EXPECT_EQ(actual, expected) << "foreground " << foreground << ", background " << background;
        }
    }
}

// Gives the location carried by the error of a call. A call that raises nothing is recorded as a
// failure and yields an empty location, so the remaining calls are still compared.
template <typename Call>
console::CodeLocation error_place(Call call) {
    ConsoleFakes fakes(false, false);
    try {
        call();
    } catch (const console::RunTimeError& error) {
        return error.location;
    }
    ADD_FAILURE() << "no error";
    return {};
}

// Both forms of a call refuse at the one address of their operation.
TEST(WholeNumberCalls, ErrorsCarryTheAddressOfTheOperation) {
    const console::CodeLocation colour = console::site_error(console::ErrorSite::colour_out_of_range).location;
    const console::CodeLocation place = console::site_error(console::ErrorSite::locate_out_of_range).location;
    // Each call has one argument out of range: row 26, column 81, foreground 32, background 16.
    const std::vector<std::pair<console::CodeLocation, console::CodeLocation>> places = {
        {error_place([] { console::locate(26, 1); }), place},
        {error_place([] { console::locate(std::optional<long>(1), std::optional<long>(81)); }), place},
        {error_place([] { console::set_colour(32, 0); }), colour},
        {error_place([] { console::set_colour(std::optional<long>(0), std::optional<long>(16)); }), colour},
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].first.segment, places[i].second.segment) << "call " << i;
        EXPECT_EQ(places[i].first.offset, places[i].second.offset) << "call " << i;
    }
}

}  // namespace
