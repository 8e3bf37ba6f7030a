// The text helpers the screens use.

#include "console/text.h"
#include "numbers/text_to_number.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/error_of.h"

namespace {

using namespace std::string_literals;
using testing_support::error_of;

TEST(TextHelpers, LeftText) {
    EXPECT_EQ(console::left_text("abc", 0), "");
    EXPECT_EQ(console::left_text("abc", 2), "ab");
    EXPECT_EQ(console::left_text("abc", 5), "abc");
    EXPECT_EQ(console::left_text("", 3), "");
    EXPECT_EQ(error_of([] { console::left_text("abc", -1); }), 5);
}

TEST(TextHelpers, CaseChangesOnlyAsciiLetters) {
    const std::string mixed = "aZ09 m\xCD\xEA\xBA\x7B\x40\x60[";
    EXPECT_EQ(console::lower_text(mixed), "az09 m\xCD\xEA\xBA\x7B\x40\x60[");
    EXPECT_EQ(console::lower_text(""), "");
    EXPECT_EQ(console::lower_text("\x80\xFFQ"), "\x80\xFFq");
}

TEST(TextHelpers, TextsEqualIsExact) {
    EXPECT_FALSE(console::texts_equal("M", "m"));
    EXPECT_TRUE(console::texts_equal("", ""));
    EXPECT_TRUE(console::texts_equal("P", "P"));
    EXPECT_FALSE(console::texts_equal("P", "P "));
    EXPECT_FALSE(console::texts_equal("a\0b"s, "a\0c"s));
}

// Runs of blanks of every length around the block edges, ended by a code
// that is not a blank, by a tab or line feed, or by the end of the text.
TEST(TextHelpers, WithoutLeadingBlanksOverLongRuns) {
    for (std::size_t length = 0; length <= 100; ++length) {
        const std::string run(length, ' ');
        EXPECT_EQ(numbers::without_leading_blanks(run + "7 "), "7 ") << length;
        EXPECT_EQ(numbers::without_leading_blanks(run), "") << length;
        EXPECT_EQ(numbers::without_leading_blanks(run + "\t\n x"), "x") << length;
        EXPECT_EQ(numbers::without_leading_blanks(run + "\r" + run), "\r" + run) << length;
        if (length > 0) {
            std::string mixed = run;
            mixed[length / 2] = '\t';
            mixed[length - 1] = '\n';
            EXPECT_EQ(numbers::without_leading_blanks(mixed + "\0"s), "\0"s) << length;
        }
    }
}

}  // namespace
