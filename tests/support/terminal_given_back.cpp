/*
 * Reads the program's output backwards and forwards for the last sequences that set colours,
 * cursor shape and modes, and checks that they leave the terminal as it was.
 * expect_terminal_given_back brings these together with the terminal settings and the emulator's
 * final state. It uses non-fatal expectations, so one run reports everything that was left
 * changed.
 */
#include "support/terminal_given_back.h"

#include <gtest/gtest.h>

#include "support/terminal_emulator.h"

namespace testing_support {

// Goes back from each m, since that letter also occurs in text. In ESC[0mohm the last m gives the
// body 0moh, which is refused; the next one back gives ESC[0m.
std::string last_sgr(const std::string& output) {
    std::size_t end = output.rfind('m');
    while (end != std::string::npos) {
        const std::size_t start = output.rfind("\x1b[", end);
        if (start == std::string::npos) {
            break;
        }
        const std::string_view body(output.data() + start + 2, end - start - 2);
        if (body.find_first_not_of("0123456789;") == std::string_view::npos) {
            return output.substr(start, end - start + 1);
        }
        // At offset 0, end - 1 would wrap round and start the search again from the end.
        end = end == 0 ? std::string::npos : output.rfind('m', end - 1);
    }
    return {};
}

std::string last_cursor_shape(std::string_view output) {
    std::string_view last;
    for (std::size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') {
            ++end;
        }
        // A sequence without digits matches too; any other control sequence leaves last unchanged.
        if (output.substr(end, 2) == " q") {
            last = output.substr(at, end + 2 - at);
        }
    }
    return std::string(last);
}

std::string users_cursor_shape(const PtyRunner& run) {
    const std::string chosen = last_cursor_shape(run.options().terminal_setup);
    return chosen.empty() ? std::string(emulator_cursor_shape) : chosen;
}

namespace {

// Keypad transmit mode as xterm's smkx and rmkx set it: application cursor
// keys (DECCKM) and the application keypad (ESC =, put back by ESC >).
void expect_keypad_normal(std::string_view output) {
    auto modes = private_modes(output);
    EXPECT_TRUE(modes.count(1) == 0 || !modes[1]) << "normal cursor keys (rmkx)";
    const std::size_t application = output.rfind("\x1b=");
    const std::size_t normal = output.rfind("\x1b>");
    // Order decides: the normal keypad must come after the last application keypad, unless that
    // was never chosen.
    EXPECT_TRUE(application == std::string_view::npos || (normal != std::string_view::npos && normal > application))
        << "normal keypad (rmkx)";
}

}  // namespace

void expect_terminal_given_back(const PtyRunner& run, const GivenBack& expected) {
    const std::string settings = expected.settings.empty() ? run.settings_text_before() : expected.settings;
    EXPECT_EQ(run.settings_text(), settings) << "stty -g before and after";
    // The start is capped because substr throws when it lies beyond the end.
    const std::string_view output = std::string_view(run.output()).substr(std::min(expected.since, run.output().size()));
    auto modes = private_modes(output);
    // A mode the program never set passes. The count comes first because indexing the map would
    // insert the mode as false.
    EXPECT_TRUE(modes.count(7) == 0 || modes[7]) << "auto-wrap back on";
    EXPECT_TRUE(modes.count(25) == 0 || modes[25]) << "cursor shown";
    for (int alternate : {47, 1047, 1049}) {
        EXPECT_FALSE(modes.count(alternate) && modes[alternate]) << "alternate screen " << alternate;
    }
    expect_keypad_normal(output);
    const std::string shape = last_cursor_shape(output);
    EXPECT_TRUE(shape.empty() || shape == users_cursor_shape(run) || shape == terminal_default_cursor_shape)
        << "the user's cursor shape, the terminal's default or none, not " << testing::PrintToString(shape);
    // Stricter than the mode check above: entering and leaving again also fails.
    EXPECT_FALSE(run.screen().alternate_screen_used());
    EXPECT_TRUE(run.screen().cursor().visible) << "cursor visible";
    // Output without any colour sequence fails as well, because last_sgr then returns an empty
    // string.
    EXPECT_EQ(last_sgr(std::string(output)), "\x1b[0m") << "colours reset";
    if (expected.no_error_output) {
        EXPECT_EQ(run.error_output(), "") << "nothing on standard error (a sanitizer report, say)";
    }
}

}  // namespace testing_support
