#include "support/terminal_given_back.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/terminal_emulator.h"

namespace testing_support {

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
        end = end == 0 ? std::string::npos : output.rfind('m', end - 1);
    }
    return {};
}

void expect_terminal_given_back(const PtyRunner& run) {
    EXPECT_EQ(run.settings_text(), run.settings_text_before()) << "stty -g before and after";
    auto modes = private_modes(run.output());
    EXPECT_TRUE(modes.count(7) == 0 || modes[7]) << "auto-wrap back on";
    EXPECT_TRUE(modes.count(25) == 0 || modes[25]) << "cursor shown";
    for (int alternate : {47, 1047, 1049}) {
        EXPECT_FALSE(modes.count(alternate) && modes[alternate]) << "alternate screen " << alternate;
    }
    EXPECT_FALSE(run.screen().alternate_screen_used());
    EXPECT_TRUE(run.screen().cursor().visible) << "cursor visible";
    EXPECT_EQ(last_sgr(run.output()), "\x1b[0m") << "colours reset";
    EXPECT_EQ(run.error_output(), "") << "nothing on standard error (a sanitizer report, say)";
}

}  // namespace testing_support
