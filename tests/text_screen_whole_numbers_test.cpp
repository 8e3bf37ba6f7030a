// set_colour and locate called with two whole numbers act exactly as with
// two given optional values: same checks, same state, same error, carrying
// the caller's place.

#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <vector>

#include "console/fatal_errors.h"
#include "console/text_screen.h"
#include "support/fake_devices.h"

namespace {

using testing_support::ConsoleFakes;

struct Outcome {
    int error = 0;
    int row = 0;
    int column = 0;
    int foreground = 0;
    int background = 0;
    int attribute = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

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
    const console::TextScreen& s = console::text_screen();
    outcome.row = s.row;
    outcome.column = s.column;
    outcome.foreground = s.foreground;
    outcome.background = s.background;
    outcome.attribute = s.attribute;
    return outcome;
}

const std::vector<long> edge_values = {-1, 0, 1, 7, 8, 15, 16, 24, 25, 26, 31, 32, 79, 80, 81, 1L << 40};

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

// The place is the caller's: this file's, and each call its own.
TEST(WholeNumberCalls, ErrorsCarryTheCallersPlace) {
    const std::uint16_t this_file = console::code_location_of(std::source_location::current()).segment;
    const std::vector<console::CodeLocation> places = {
        error_place([] { console::locate(26, 1); }),
        error_place([] { console::locate(1, 81); }),
        error_place([] { console::set_colour(32, 0); }),
        error_place([] { console::set_colour(0, 16); }),
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].segment, this_file) << "call " << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(places[i].offset, places[j].offset) << "calls " << j << " and " << i;
        }
    }
}

}  // namespace
