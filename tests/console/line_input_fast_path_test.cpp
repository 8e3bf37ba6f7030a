// edit_line reads the keys itself (the flushes, the typed-ahead rule for
// input that is not the console); for any keys, what it does must be what
// apply_key does key by key.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/line_input.h"
#include "console/text_screen.h"
#include "support/fake_devices.h"

namespace {

using platform::Key;
using platform::KeyName;
using testing_support::ConsoleFakes;

// The same random keys go through edit_line, which takes them from the fake keyboard, and through
// a loop handing them to apply_key one at a time. Each run has its own fakes, and everything
// observable afterwards is gathered here: text, output bytes, screen rows, cursor, bells and
// presents. The two records must be equal for each combination of console and redirected standard
// streams.
struct Outcome {
    std::string text;
    std::string output;
    std::vector<std::string> rows;
    int row = 0;
    int column = 0;
    int bells = 0;
    int presents = 0;
};

Outcome outcome_of(std::string_view text, ConsoleFakes& fakes) {
    Outcome outcome;
    // Copied into a string, so the outcome does not depend on storage belonging to the function
    // that made the line.
    outcome.text = text;
    outcome.output = fakes.output_bytes();
    for (int row = 1; row <= 25; ++row) {
        outcome.rows.push_back(fakes.row_text(row));
    }
    const console::CursorPosition at = fakes.where();
    outcome.row = at.row;
    outcome.column = at.column;
    outcome.bells = fakes.display.bells;
    outcome.presents = fakes.display.presents;
    return outcome;
}

// Characters of every kind (no Ctrl+C, which ends the program), some keys
// without a character, and Enter at the end.
std::vector<Key> random_keys(std::mt19937& random) {
    const std::vector<Key> named = {
        {KeyName::left, 0}, {KeyName::right, 0}, {KeyName::home, 0},       {KeyName::end, 0},
        {KeyName::insert, 0}, {KeyName::delete_key, 0}, {KeyName::ctrl_left, 0}, {KeyName::up, 0},
    };
    std::vector<Key> keys;
    // From 0 to 69 keys before the final Enter, so a line with nothing typed can occur too.
    const int count = static_cast<int>(random() % 70);
    for (int i = 0; i < count; ++i) {
        // Out of ten keys, about one has no character, one is a control code from 1 to 31 and
        // eight are codes from 32 to 255.
        const unsigned kind = random() % 10;
        if (kind == 0) {
            keys.push_back(named[random() % named.size()]);
        } else if (kind == 1) {
            auto code = static_cast<std::uint8_t>(1 + random() % 31);
            // Code 13 is Enter and would end the line early, so it is replaced by a backspace, as
            // Ctrl+C is.
            if (code == 3 || code == 13) {
                code = 8;
            }
            keys.push_back(platform::character_key(code));
        } else {
            keys.push_back(platform::character_key(static_cast<std::uint8_t>(32 + random() % 224)));
        }
    }
    // Gives edit_line an end to reach, since it keeps taking keys until the line is finished.
    keys.push_back(platform::character_key(13));
    return keys;
}

Outcome through_edit_line(const std::vector<Key>& keys, bool stdin_is_console, bool stdout_is_console) {
    ConsoleFakes fakes(stdin_is_console, stdout_is_console);
    fakes.keyboard.keys.assign(keys.begin(), keys.end());
    console::EditLine line;
    const std::string_view text = console::edit_line(fakes.console, line);
    return outcome_of(text, fakes);
}

Outcome through_apply_key(const std::vector<Key>& keys, bool stdin_is_console, bool stdout_is_console) {
    ConsoleFakes fakes(stdin_is_console, stdout_is_console);
    console::EditLine line = console::begin_edit_line(fakes.console);
    for (const Key& key : keys) {
        // Keys after the end of the line must not be applied.
        if (line.finished) {
            break;
        }
        console::apply_key(fakes.console, line, key);
    }
    return outcome_of(console::line_text(line), fakes);
}

void expect_same(const Outcome& fast, const Outcome& general, int sample) {
    EXPECT_EQ(fast.text, general.text) << "sample " << sample;
    EXPECT_EQ(fast.output, general.output) << "sample " << sample;
    EXPECT_EQ(fast.rows, general.rows) << "sample " << sample;
    EXPECT_EQ(fast.row, general.row) << "sample " << sample;
    EXPECT_EQ(fast.column, general.column) << "sample " << sample;
    EXPECT_EQ(fast.bells, general.bells) << "sample " << sample;
    EXPECT_EQ(fast.presents, general.presents) << "sample " << sample;
}

TEST(LineInputFastPath, EditLineActsAsApplyKeyKeyByKey) {
    // The fixed seed and plain remainders, rather than library distributions, give the same keys
    // on each run and with each standard library, so a sample number can be reproduced.
    std::mt19937 random(16);
    for (const bool stdin_is_console : {true, false}) {
        for (const bool stdout_is_console : {true, false}) {
            for (int sample = 0; sample < 400; ++sample) {
                // The generator is not reseeded between combinations, so the 1600 samples continue
                // one sequence.
                const std::vector<Key> keys = random_keys(random);
                expect_same(through_edit_line(keys, stdin_is_console, stdout_is_console),
                            through_apply_key(keys, stdin_is_console, stdout_is_console), sample);
            }
        }
    }
}

}  // namespace
