// Screens as tables of steps: drawn, a table does on every output what its
// steps would do one by one, whether the recorded bytes are used or not.

#include "console/screen_table.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "console/run_time_errors.h"
#include "support/fake_devices.h"

namespace {

using namespace console::steps;
using testing_support::ConsoleFakes;

constexpr std::string_view long_line =
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";  // 79
static_assert(long_line.size() == 79);

constexpr std::array sample_steps{foreground(14), clear(), bell(), line_at(3, 5, long_line),
                                  colour(1, 3), line_at(25, 1, "status"), locate(13, 38)};
constexpr const console::Screen& sample = console::recorded_screen<sample_steps>;

// The same steps as the application would write them.
void apply_by_hand(console::Console& console) {
    console.set_colour(14);
    console.clear_screen();
    console.beep();
    console.locate(3, 5);
    console.print_line(long_line);
    console.set_colour(1, 3);
    console.locate(25, 1);
    console.print_line("status");
    console.locate(13, 38);
}

struct Outcome {
    std::string output;
    console::TextScreen screen;
    int bells = 0;
};

// `before` is written first, so that the table starts where it leaves the
// stream column and the model.
Outcome outcome_of(bool stdin_is_console, bool stdout_is_console, std::string_view before, bool drawn, bool fast_paths = true) {
    ConsoleFakes fakes(stdin_is_console, stdout_is_console, nullptr, fast_paths);
    fakes.console.set_colour(4, 2);
    fakes.console.print_text(before);
    if (drawn) {
        fakes.console.draw(sample);
    } else {
        apply_by_hand(fakes.console);
    }
    return Outcome{fakes.output_bytes(), testing_support::model_of(fakes.console), fakes.display.bells};
}

struct DrawCase {
    const char* name;
    bool stdin_is_console;
    bool stdout_is_console;
    std::string before;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

class DrawnScreen : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawnScreen, DoesWhatItsStepsDoOneByOne) {
    const DrawCase& c = GetParam();
    for (const bool fast_paths : {true, false}) {
        const Outcome drawn = outcome_of(c.stdin_is_console, c.stdout_is_console, c.before, true, fast_paths);
        const Outcome by_hand = outcome_of(c.stdin_is_console, c.stdout_is_console, c.before, false);
        EXPECT_EQ(drawn.output, by_hand.output) << fast_paths;
        EXPECT_TRUE(drawn.screen.cells == by_hand.screen.cells) << fast_paths;
        EXPECT_EQ(drawn.screen.row, by_hand.screen.row) << fast_paths;
        EXPECT_EQ(drawn.screen.column, by_hand.screen.column) << fast_paths;
        EXPECT_EQ(drawn.screen.attribute, by_hand.screen.attribute) << fast_paths;
        EXPECT_EQ(drawn.screen.foreground, by_hand.screen.foreground) << fast_paths;
        EXPECT_EQ(drawn.screen.background, by_hand.screen.background) << fast_paths;
        EXPECT_EQ(drawn.screen.cursor_shape, by_hand.screen.cursor_shape) << fast_paths;
        EXPECT_EQ(drawn.bells, by_hand.bells) << fast_paths;
    }
}

// From column 4 the 79 codes do not fit on the stream's line: the item
// rule moves them first, which the bytes recorded from column 1 do not hold.
INSTANTIATE_TEST_SUITE_P(
    Outputs, DrawnScreen,
    ::testing::Values(DrawCase{"cells", true, true, ""}, DrawCase{"stream_from_column_1", false, false, ""},
                      DrawCase{"stream_from_column_4", false, false, "abc"},
                      DrawCase{"both_from_column_1", true, false, ""},
                      DrawCase{"both_from_column_4", true, false, "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawnScreen, RecordsTheBytesOfItsStepsFromColumnOne) {
    EXPECT_EQ(sample.stream_bytes, "\a" + std::string(long_line) + "\r\nstatus\r\n");
    EXPECT_EQ(sample.stream_end_column, 1);
}

// With the function-key line shown, row 25 is refused half way through:
// what the steps before it wrote stays, and nothing after it is written.
TEST(DrawnScreen, RefusedHalfWayWritesOnlyTheStepsBefore) {
    for (const bool stdin_is_console : {true, false}) {
        ConsoleFakes fakes(stdin_is_console, false);
        fakes.console.toggle_key_line();
        int number = 0;
        try {
            fakes.console.draw(sample);
        } catch (const console::RunTimeError& error) {
            number = error.number;
        }
        EXPECT_EQ(number, 5);
        EXPECT_EQ(fakes.output_bytes(), "\a" + std::string(long_line) + "\r\n");
        EXPECT_EQ(testing_support::model_of(fakes.console).attribute, 0x31) << "the colour step before it was taken";
    }
}

}  // namespace
