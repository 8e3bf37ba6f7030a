/*
 * Pins the text of chosen Singles to literal strings, then checks how the console places that
 * text. The number tests go through testing_support::number_text, apart from one that has
 * numbers::put_number_chars write into a guarded buffer. Most are tables of a value and its wanted
 * text, with the text doubling as the failure message. The console tests set the cursor with
 * locate, print, and read back the row and the cursor, so the order of those calls matters.
 */
#include "numbers/number_display.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "numbers/numeric.h"
#include "console/print_number.h"
#include "console/console.h"
#include "support/fake_devices.h"
#include "support/in_place_text.h"
#include "support/number_text.h"

namespace {

// The text includes the sign column, a blank or a minus, except in the in-place table, where the
// blank is left out.
struct SingleCase {
    float value;
    const char* text;
};

float single_of(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Seven digits are the limit of plain notation: 9999999 stays plain and 10000000 turns to 1E+07.
// The Single 1.0000001F is about 1.00000012, which rounds to 1.000000 and loses its trailing zeros
// and point.
TEST(NumberText, WorkedExamples) {
    const std::vector<SingleCase> cases = {
        {100.0F, " 100"},       {1000000.0F, " 1000000"}, {9999999.0F, " 9999999"},
        {10000000.0F, " 1E+07"}, {2.5E+07F, " 2.5E+07"},  {0.1F, " .1"},
        {0.01F, " .01"},        {-0.5F, "-.5"},           {0.0F, " 0"},
        {0.159F, " .159"},      {6.2832F, " 6.2832"},     {1.0000001F, " 1"},
        {1.2E-07F, " 1.2E-07"}, {1E-08F, " 1E-08"},       {3.4E+38F, " 3.4E+38"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(testing_support::number_text(c.value), c.text) << c.text;
    }
}

// Below one, plain notation lasts while the last digit stands at most 7 places after the point.
// Pattern 3DCCCCCC is about 0.099999994; its seven digits would end at place 8, so it takes an
// exponent, while .9999999 ends at place 7 and stays plain.
TEST(NumberText, EdgeCases) {
    const std::vector<SingleCase> cases = {
        {-0.0F, " 0"},
        {0.5F, " .5"},
        {-1234.5F, "-1234.5"},
        {123456.7F, " 123456.7"},
        {-123456.7F, "-123456.7"},
        {1E-07F, " .0000001"},             // last digit 7 places after the point
        {0.0001234F, " .0001234"},         // four digits from four places on
        {0.0001234567F, " 1.234567E-04"},  // the same carried to seven digits
        {single_of(0x3DCCCCCC), " 9.999999E-02"},  // just below one tenth
        {1.0F / 3.0F, " .3333333"},
        {2.0F / 3.0F, " .6666667"},
        {0.00999999977F, " .01"},
        {1.5E-05F, " .000015"},
        {1.234567E-05F, " 1.234567E-05"},
        {-1.234567E-05F, "-1.234567E-05"},  // the longest form: 13 characters
        {12345678.0F, " 1.234568E+07"},
        {100000000.0F, " 1E+08"},
        {0.999999940F, " .9999999"},
        {FLT_MAX, " 3.402823E+38"},
        {-FLT_MAX, "-3.402823E+38"},
        {FLT_MIN, " 1.175494E-38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {single_of(0x007FFFFF), " 1.175494E-38"},  // largest subnormal
        {1E+38F, " 1E+38"},
        {1E-05F, " .00001"},
        {16777216.0F, " 1.677722E+07"},
        {1E+07F - 1, " 9999999"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(testing_support::number_text(c.value), c.text) << c.text;
    }
}

// Written in place: the text without the sign column's blank, a minus
// kept, each way of forming it, nothing stored outside its room.
TEST(NumberText, InPlaceTextIsTheTextWithoutTheSignColumnsBlank) {
    const std::vector<SingleCase> cases = {
        {100.0F, "100"},
        {1000000.0F, "1000000"},
        {123456.7F, "123456.7"},
        {-1234.5F, "-1234.5"},
        {0.159F, ".159"},
        {1E-07F, ".0000001"},
        {0.0F, "0"},
        {-0.0F, "0"},
        {-0.5F, "-.5"},
        {1E+07F, "1E+07"},
        {-1.234567E-05F, "-1.234567E-05"},
        {FLT_MAX, "3.402823E+38"},
        {-FLT_MAX, "-3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {1E-30F, "1E-30"},
    };
    for (const SingleCase& c : cases) {
        const testing_support::InPlaceText written =
            testing_support::in_place_text([&](char* out) { return numbers::put_number_chars(out, c.value); });
        EXPECT_EQ(written.text, c.text) << c.text;
        // Checked apart from the text, since a write outside the room could still leave the right
        // characters inside it.
        EXPECT_TRUE(written.stayed_in_room) << c.text;
    }
}

TEST(NumberText, NearTenMillionRoundsIntoScientific) {
    // The Single that holds a value just below ten million is ten million.
    EXPECT_EQ(testing_support::number_text(numbers::to_single(9999999.7)), " 1E+07");
}

// The carry can change the exponent and the notation. 999999995904 has the digits 9999999 and then
// a 9, so it rounds up to 1E+12. 9.99999975E-07 becomes a single 1 at place 6, which is short
// enough for plain notation.
TEST(NumberText, SecondRoundingCarriesThroughAllSevenDigits) {
    // Singles just below powers of ten whose eighth digit is 5 or more.
    const std::vector<SingleCase> cases = {
        {single_of(0x3C23D70A), " .01"},       // 0.009999999776...
        {single_of(0x2B8CBCCC), " 1E-12"},     // 9.99999996E-13
        {single_of(0x358637BD), " .000001"},   // 9.99999975E-07
        {single_of(0x5368D4A5), " 1E+12"},     // 999999995904
        {single_of(0x7E967699), " 1E+38"},
        {single_of(0x02081CEA), " 1E-37"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(testing_support::number_text(c.value), c.text) << c.text;
    }
}

// A Single shows differently from one correct rounding to 7 digits only
// where its exact value has eight digits ending in 5: no Single has the
// digits ...4 99999999 5... that the first rounding would push up to a 5.
// Halves then go away from zero, where a single rounding goes to even.
TEST(NumberText, HalvesRoundAwayFromZeroUnlikeOneRoundingToEven) {
    // Every seventh digit here is even before rounding, so the two rules must differ. 12345.625
    // goes to 12345.63 away from zero but to 12345.62 under ties to even.
    const std::vector<SingleCase> cases = {
        {1234568.5F, " 1234569"},   {8388606.5F, " 8388607"}, {12345.625F, " 12345.63"},
        {0.12890625F, " .1289063"}, {-0.12890625F, "-.1289063"}, {16777205.0F, " 1.677721E+07"},
        {4000.0625F, " 4000.063"},  {8.0078125F, " 8.007813"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(testing_support::number_text(c.value), c.text) << c.text;
        // One rounding to seven digits, ties to even, keeps the even digit.
        char once[32];
        // Six places after the point make seven significant digits. Widening to double is exact,
        // so the half is still a true half.
        std::snprintf(once, sizeof once, "%.6e", static_cast<double>(c.value));
        // In "1.234568e+06" the seventh digit is at index 7, after the first digit, the point and
        // five more; a minus moves it one along.
        const char seventh_once = once[7 + (once[0] == '-' ? 1 : 0)];
        const std::string shown = testing_support::number_text(c.value);
        const std::size_t letter = shown.find('E');
        // The last character before the E, or of the whole text, is the seventh digit only because
        // none of these results ends in a dropped zero.
        const char seventh_shown = shown[(letter == std::string::npos ? shown.size() : letter) - 1];
        EXPECT_EQ(seventh_once + 1, seventh_shown) << c.text << " once: " << once;
    }
}

TEST(NumberText, NegativeShowsTheDigitsOfItsCounterpart) {
    for (const float value : {0.1F, 1.5E-30F, 123.456F, 9999999.0F, 1E+20F, 3.3E-42F}) {
        const std::string positive = testing_support::number_text(value);
        const std::string negative = testing_support::number_text(-value);
        // The blank must be there before it is replaced, or the swap below would overwrite a
        // digit.
        ASSERT_EQ(positive.front(), ' ');
        std::string expected = positive;
        expected.front() = '-';
        EXPECT_EQ(negative, expected);
    }
}

// 3E-45F shows other digits than its literal because the smallest Singles are multiples of about
// 1.4E-45, and the nearest is twice that.
TEST(NumberText, ExponentHasSignAndTwoDigits) {
    const std::vector<SingleCase> cases = {
        {1.5E+07F, " 1.5E+07"}, {1.2E-08F, " 1.2E-08"}, {2E+38F, " 2E+38"},
        {3E-45F, " 2.802597E-45"}, {1E+10F, " 1E+10"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(testing_support::number_text(c.value), c.text) << c.text;
    }
}

TEST(NumberText, TextIsPlainAsciiAndAtMostThirteenCharacters) {
    // A fixed start and unsigned arithmetic that wraps at 2^32 give the same patterns in each run,
    // so a failure can be repeated.
    std::uint32_t bits = 0x12345678;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const float value = single_of(bits);
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = testing_support::number_text(value);
        // Thirteen is the sign column, seven digits, the point and four characters of exponent.
        ASSERT_LE(text.size(), 13u) << text;
        // The shortest text is the sign column and one digit. Stopping here also keeps text[0]
        // below from reading an empty text.
        ASSERT_GE(text.size(), 2u);
        EXPECT_TRUE(text[0] == ' ' || text[0] == '-') << text;
        EXPECT_EQ(text.find_first_not_of(" -+.0123456789E"), std::string::npos) << text;
    }
}

// GoogleTest builds a new fixture for each test, so no cursor position or screen text carries
// over.
class PrintNumber : public ::testing::Test {
protected:
    testing_support::ConsoleFakes fakes;
};

TEST_F(PrintNumber, WritesTheTextAndOneBlank) {
    fakes.console.locate(5, 38);
    console::print_number(fakes.console, 2.5E+07F);
    // Columns count from 1 and string indexes from 0, so column 38 is index 37. The ten characters
    // are eight of text, the printed blank and one cell beyond it.
    EXPECT_EQ(fakes.row_text(5).substr(37, 10), " 2.5E+07  ");
    EXPECT_EQ(fakes.console.cursor_position().row, 5);
    EXPECT_EQ(fakes.console.cursor_position().column, 38 + 9);
    fakes.console.print_text("ohms");
    EXPECT_EQ(fakes.row_text_trimmed(5).substr(37), " 2.5E+07 ohms");
}

TEST_F(PrintNumber, AnItemThatDoesNotFitStartsOnTheNextRow) {
    // " 1.23E+07" is nine characters, ten with its blank.
    const float value = 12300000.0F;
    // The wrap depends on this length: ten characters from column 72 would end at column 81, one
    // too far for the row.
    ASSERT_EQ(testing_support::number_text(value).size(), 9u);
    fakes.console.locate(3, 72);
    console::print_number(fakes.console, value);
    EXPECT_EQ(fakes.row_text_trimmed(3), "");
    EXPECT_EQ(fakes.row_text_trimmed(4), " 1.23E+07");
    EXPECT_EQ(fakes.console.cursor_position().row, 4);
    EXPECT_EQ(fakes.console.cursor_position().column, 11);
}

TEST_F(PrintNumber, AnItemThatFitsExactlyFillsTheRow) {
    const float value = 12300000.0F;
    // Ten characters from column 71 end exactly at column 80. The row does not change yet: the
    // model rests at column 81, one past the last.
    fakes.console.locate(3, 71);
    console::print_number(fakes.console, value);
    EXPECT_EQ(fakes.row_text(3).substr(70), " 1.23E+07 ");
    EXPECT_EQ(testing_support::model_of(fakes.console).row, 3);
    EXPECT_EQ(testing_support::model_of(fakes.console).column, 81);
}

TEST_F(PrintNumber, AtColumnOneNothingMoves) {
    fakes.console.locate(2, 1);
    console::print_number(fakes.console, -1.234567E-05F);
    EXPECT_EQ(fakes.row_text_trimmed(2), "-1.234567E-05");
    // Thirteen characters and the blank fill columns 1 to 14, leaving the cursor at 15.
    EXPECT_EQ(fakes.console.cursor_position().column, 15);
}

TEST_F(PrintNumber, TheLongestSingleFitsAtTheResultColumns) {
    // Even from column 40 the 14 characters end at column 53. All three rounds print on row 10, so
    // the check reads only from its own column onward.
    for (const int column : {38, 39, 40}) {
        fakes.console.locate(10, column);
        console::print_number(fakes.console, -1.234567E-05F);
        EXPECT_EQ(fakes.console.cursor_position().row, 10) << column;
        EXPECT_EQ(fakes.row_text(10).substr(static_cast<std::size_t>(column - 1), 14),
                  "-1.234567E-05 ");
    }
}

}  // namespace
