// The screen model: item rule, control codes, scrolling, row 25, colours,
// locate, the function-key line and the redirected stream.

#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/code_runs.h"
#include "console/run_time_errors.h"
#include "support/fake_devices.h"

namespace {

using console::CursorShape;
using testing_support::ConsoleFakes;

// Fails with EXPECT, so a wrong row doesn't hide a wrong column. The failure is reported at these
// two lines, so the test's name tells which call it came from. Column 81 is a valid expectation:
// the row is full and the wrap waits for the next character.
void expect_cursor(const ConsoleFakes& fakes, int row, int column) {
    EXPECT_EQ(fakes.where().row, row);
    EXPECT_EQ(fakes.where().column, column);
}

// Row r holds "r" (1 to 25) at column 1, so scrolling shows in the rows.
void number_rows(ConsoleFakes& fakes) {
    // The last pass leaves the cursor at row 25, column 3, and no text here is long enough to wrap
    // or scroll. A caller that needs another place sets the cursor afterwards.
    for (int row = 1; row <= 25; ++row) {
        fakes.console.move_cursor(row, 1);
        fakes.console.print_text(std::to_string(row));
    }
}

// The character comes first and the length second, the reverse of the std::string constructor it
// calls.
std::string text_of(char c, std::size_t length) { return std::string(length, c); }

// Builds a string from code numbers. Codes above 127 can be listed as they are, because the cast
// is made here and not in the braces, and a 0 is kept as a character because nothing here looks
// for a terminator.
std::string bytes(std::initializer_list<int> codes) {
    std::string out;
    for (int code : codes) {
        out.push_back(static_cast<char>(code));
    }
    return out;
}

// ---- Item rule -------------------------------------------------------------

struct ItemCase {
    // Becomes the last part of the test's name, so it must be unique within its list and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // May be 81, the place after a full row.
    int start_column;
    std::size_t length;
    int first_row;     // the row the item's first character lands on
    int first_column;  // and its column
    int end_row;
    // 81 when the item ends exactly in column 80: the cursor stays on the full row and doesn't
    // move to the next one yet.
    int end_column;
};

// Carries the parameter and no state; each case builds its own fakes. The plain TESTs that share
// the name ItemRule derive from ::testing::Test, not from this class.
class ItemRule : public ::testing::TestWithParam<ItemCase> {};

// An item that doesn't fit in the rest of its row moves whole to column 1 of the next row. From
// column 41, 40 characters end in column 80 and stay, while 41 would end in column 81 and so start
// at row 6, column 1. An item already at column 1 isn't moved, whatever its length.
TEST_P(ItemRule, PlacesTheWholeItem) {
    const ItemCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // move_cursor and not locate, because locate refuses column 81, which one of the cases starts
    // from.
    fakes.console.move_cursor(5, c.start_column);
    fakes.console.print_text(text_of('x', c.length));
    EXPECT_EQ(fakes.cell_at(c.first_row, c.first_column).character, 'x');
    // The cell to the left must still be blank, which shows that the item didn't begin too early.
    // Column 1 has no such neighbour.
    if (c.first_column > 1) {
        EXPECT_EQ(fakes.cell_at(c.first_row, c.first_column - 1).character, ' ');
    }
    expect_cursor(fakes, c.end_row, c.end_column);
}

// The last two cases combine moving and wrapping. 100 characters at column 1 stay on row 5, fill
// it and put 20 on row 6, ending at column 21. The same item at column 2 first moves to row 6,
// fills that and ends on row 7, again at column 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRule,
    ::testing::Values(ItemCase{"forty_at_41_fits", 41, 40, 5, 41, 5, 81},
                      ItemCase{"forty_one_at_41_moves", 41, 41, 6, 1, 6, 42},
                      ItemCase{"two_at_79_fits", 79, 2, 5, 79, 5, 81},
                      ItemCase{"three_at_79_moves", 79, 3, 6, 1, 6, 4},
                      ItemCase{"one_at_81_moves", 81, 1, 6, 1, 6, 2},
                      ItemCase{"eighty_at_1_fills", 1, 80, 5, 1, 5, 81},
                      ItemCase{"hundred_at_1_wraps_inside", 1, 100, 5, 1, 6, 21},
                      ItemCase{"hundred_at_2_moves_then_wraps", 2, 100, 6, 1, 7, 21}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemRule, HundredCharactersPutEightyOnTheRowAndTwentyOnTheNext) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // Both letters go in one call and so form one item of 100. The change of letter at the 81st
    // character shows where the row was broken.
    fakes.console.print_text(text_of('a', 80) + text_of('b', 20));
    EXPECT_EQ(fakes.row_text(1), text_of('a', 80));
    EXPECT_EQ(fakes.row_text_trimmed(2), text_of('b', 20));
    expect_cursor(fakes, 2, 21);
}

// An empty item has no character to place, so it must not trigger the wrap that is pending at
// column 81. Row 24 makes a mistake visible: wrapping there would scroll and take the "1" off row
// 1.
TEST(ItemRule, EmptyTextChangesNothingEvenAtColumn81) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.move_cursor(24, 81);
    fakes.console.print_text("");
    expect_cursor(fakes, 24, 81);
    EXPECT_EQ(fakes.row_text_trimmed(1), "1");
}

// With nothing to write, the line end alone takes the cursor from row 3, column 17 to the start of
// row 4.
TEST(ItemRule, EmptyPrintLineIsABareNewLine) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(3, 17);
    fakes.console.print_line("");
    expect_cursor(fakes, 4, 1);
}

// Characters sent by put_chars fill the row up to column 80 and wrap one by one. The same "abc"
// given to print_text at column 79 would need column 81, so the whole item would move to row 2.
TEST(ItemRule, PutCharNeverMovesTheItemFirst) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(1, 79);
    for (char c : std::string("abc")) {
        fakes.console.put_chars(std::string(1, static_cast<char>(static_cast<std::uint8_t>(c))));
    }
    EXPECT_EQ(fakes.cell_at(1, 79).character, 'a');
    EXPECT_EQ(fakes.cell_at(1, 80).character, 'b');
    EXPECT_EQ(fakes.cell_at(2, 1).character, 'c');
}

// A text printed at column 1 as one item must land exactly as its codes put
// one at a time: the block writes may not skip or misplace any control code.
TEST(ItemRule, BlockWritesMatchCodeByCodeOutput) {
    // Holds the codes that act (7, 9 to 13, 28 to 31), their neighbours 27 and 32, and values on
    // both sides of 128, where a signed char turns negative.
    const std::vector<int> specials = {0, 7, 9, 10, 11, 12, 13, 27, 28, 29, 30, 31, 32, 127, 128, 159, 160, 255};
    // Places on both sides of multiples of 8, where a tab changes its target: index 7 is column 8
    // and goes to column 9, index 8 is column 9 and goes to column 17. Index 39 puts the special
    // code right before the second copy of the text.
    const std::vector<std::size_t> positions = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 39};
    for (int special : specials) {
        for (std::size_t position : positions) {
            std::string text;
            for (std::size_t i = 0; i < 40; ++i) {
                // Filler without any control code: even places hold letters, odd places codes from
                // 0xC8 to 0xCE. Neighbouring cells therefore differ (i = 0 gives 'a', 1 gives
                // 0xC9, 2 gives 'c'), and a run written one cell off doesn't compare equal.
                text.push_back(static_cast<char>(i % 2 == 0 ? 'a' + static_cast<int>(i % 26) : 0xC8 + static_cast<int>(i % 7)));
            }
            text[position] = static_cast<char>(special);
            text += text;  // a second special 40 codes later

            ConsoleFakes one_by_one;
            one_by_one.console.clear_screen();
            // Row 23 leaves one row before the scrolling starts. With a line feed as the special
            // code, the first one leads to row 24 and the second one scrolls, so the comparison
            // covers scrolling too.
            one_by_one.console.locate(23, 1);
            for (char c : text) {
                one_by_one.console.put_chars(std::string(1, static_cast<char>(static_cast<std::uint8_t>(c))));
            }
            const console::TextScreen expected = testing_support::model_of(one_by_one.console);

            ConsoleFakes as_item;
            as_item.console.clear_screen();
            as_item.console.locate(23, 1);
            // The doubled text is 80 codes long and starts at column 1, so the item rule doesn't
            // move it and the result can be compared with the single codes.
            as_item.console.print_text(text);
            const console::TextScreen& actual = testing_support::model_of(as_item.console);
            // Compared inside EXPECT_TRUE, so a failure names the code and its position and
            // doesn't print two whole grids.
            EXPECT_TRUE(actual.cells == expected.cells) << "code " << special << " at " << position;
            EXPECT_EQ(actual.row, expected.row) << "code " << special << " at " << position;
            EXPECT_EQ(actual.column, expected.column) << "code " << special << " at " << position;
        }
    }
}

// ---- Line ends, scrolling and row 25 ------------------------------------------

TEST(Scrolling, EightyCharacterLineLeavesNoBlankRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(10, 1);
    // The 80th character leaves the cursor at column 81 with the wrap pending. The line end uses
    // up that wrap, which is why the cursor ends on row 11 and not on row 12 with a blank row
    // between.
    fakes.console.print_line(text_of('z', 80));
    EXPECT_EQ(fakes.row_text(10), text_of('z', 80));
    expect_cursor(fakes, 11, 1);
}

// A line end on row 24 moves rows 2 to 24 up by one, drops row 1 and blanks row 24. Row 25 lies
// outside the scrolled region and keeps its "25".
TEST(Scrolling, PrintLineOnRow24ScrollsRowsOneTo24) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    // Set after the rows were numbered, so the colours 1 on 3 (0x31) on row 24 can come only from
    // the blanking done by the scroll.
    fakes.console.set_colour(1, 3);
    fakes.console.locate(24, 5);
    fakes.console.print_line("end");
    EXPECT_EQ(fakes.row_text_trimmed(1), "2");
    EXPECT_EQ(fakes.row_text_trimmed(22), "23");
    // Row 24 held "24" in columns 1 and 2, and "end" was printed from column 5, which leaves two
    // blanks between them before the row moves up.
    EXPECT_EQ(fakes.row_text_trimmed(23), "24  end");
    EXPECT_EQ(fakes.row_text(24), text_of(' ', 80));
    EXPECT_EQ(fakes.cell_at(24, 1).attribute, 0x31);
    EXPECT_EQ(fakes.cell_at(24, 80).attribute, 0x31);
    EXPECT_EQ(fakes.row_text_trimmed(25), "25");
    expect_cursor(fakes, 24, 1);
}

// A line end on row 25 doesn't move that row. It scrolls rows 1 to 24 and puts the cursor at the
// start of the blank row 24, so output goes on above the text just printed.
TEST(Scrolling, PrintLineOnRow25KeepsItsTextAndScrollsAbove) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.locate(25, 1);
    fakes.console.print_line(text_of('q', 80));
    EXPECT_EQ(fakes.row_text(25), text_of('q', 80));
    EXPECT_EQ(fakes.row_text_trimmed(1), "2");
    EXPECT_EQ(fakes.row_text_trimmed(23), "24");
    EXPECT_EQ(fakes.row_text(24), text_of(' ', 80));
    expect_cursor(fakes, 24, 1);
}

TEST(Scrolling, EightyOnRow25ThenOneMore) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.locate(25, 1);
    // Filling row 25 up to column 80 doesn't scroll; the cursor waits at column 81.
    fakes.console.print_text(text_of('q', 80));
    EXPECT_EQ(fakes.row_text_trimmed(1), "1");
    expect_cursor(fakes, 25, 81);
    // This character triggers the pending wrap: rows 1 to 24 scroll, row 25 keeps its 80 letters,
    // and the "!" lands at row 24, column 1.
    fakes.console.print_text("!");
    EXPECT_EQ(fakes.row_text_trimmed(1), "2");
    EXPECT_EQ(fakes.row_text(25), text_of('q', 80));
    EXPECT_EQ(fakes.row_text_trimmed(24), "!");
    expect_cursor(fakes, 24, 2);
}

// Writing to column 80 of row 25 or of row 24 leaves the cursor at column 81 and the rows where
// they are. The scroll belongs to the next character or line end, so the last cell can be used
// without losing row 1.
TEST(Scrolling, BottomRightCellNeverScrolls) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.locate(25, 80);
    fakes.console.put_chars(std::string(1, static_cast<char>('#')));
    EXPECT_EQ(fakes.cell_at(25, 80).character, '#');
    EXPECT_EQ(fakes.row_text_trimmed(1), "1");
    expect_cursor(fakes, 25, 81);
    fakes.console.locate(24, 80);
    fakes.console.put_chars(std::string(1, static_cast<char>('#')));
    EXPECT_EQ(fakes.row_text_trimmed(1), "1");
    expect_cursor(fakes, 24, 81);
}

// The cursor's column doesn't matter to a line end: from column 33 it goes to column 1 of the next
// row, without filling the rest of the row first.
TEST(Scrolling, NewLineFromTheMiddleAdvancesOneRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(7, 33);
    fakes.console.new_line();
    expect_cursor(fakes, 8, 1);
}

// ---- Control codes -------------------------------------------------------------

struct ControlCase {
    const char* name;
    // The code as a number from 0 to 255; the test casts it to a char.
    int code;
    int row;
    // May be 81, since the test places the cursor with move_cursor.
    int column;
    int end_row;
    int end_column;
};

// Carries the parameter only; each case works on its own fakes.
class CursorControl : public ::testing::TestWithParam<ControlCase> {};

// These codes only move the cursor: no cell changes.
TEST_P(CursorControl, MovesTheCursorOnly) {
    const ControlCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // Numbered rows make the comparison below meaningful: on a blank screen a scroll would change
    // nothing that shows.
    number_rows(fakes);
    // A copy, taken before the code is sent, so that what the console does later can't reach it.
    const platform::CellGrid before = testing_support::model_of(fakes.console).cells;
    fakes.console.move_cursor(c.row, c.column);
    fakes.console.put_chars(std::string(1, static_cast<char>(static_cast<std::uint8_t>(c.code))));
    expect_cursor(fakes, c.end_row, c.end_column);
    EXPECT_TRUE(testing_support::model_of(fakes.console).cells == before);
    // Cursor codes must not be taken for code 7.
    EXPECT_EQ(fakes.display.bells, 0);
}

// Code 11 goes to row 1, column 1, also from row 25. Code 28 moves right and 29 left, wrapping
// between neighbouring rows: 28 at row 5, column 80 gives row 6, column 1, and 29 at row 5, column
// 1 gives row 4, column 80. Codes 30 and 31 change the row and keep the column, even 81. Where a
// move would leave rows 1 to 24, or leave row 25 sideways, up or down, the cursor stays put and
// nothing scrolls.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorControl,
    ::testing::Values(
        ControlCase{"home_from_middle", 11, 12, 40, 1, 1}, ControlCase{"home_from_row_25", 11, 25, 80, 1, 1},
        ControlCase{"right_middle", 28, 5, 10, 5, 11}, ControlCase{"right_79", 28, 5, 79, 5, 80},
        ControlCase{"right_80_wraps", 28, 5, 80, 6, 1}, ControlCase{"right_81_wraps", 28, 5, 81, 6, 1},
        ControlCase{"right_80_row_23", 28, 23, 80, 24, 1}, ControlCase{"right_80_row_24_stays", 28, 24, 80, 24, 80},
        ControlCase{"right_81_row_24_stays", 28, 24, 81, 24, 81}, ControlCase{"right_row_25", 28, 25, 40, 25, 41},
        ControlCase{"right_80_row_25_stays", 28, 25, 80, 25, 80}, ControlCase{"left_middle", 29, 5, 10, 5, 9},
        ControlCase{"left_81", 29, 5, 81, 5, 80}, ControlCase{"left_1_wraps_back", 29, 5, 1, 4, 80},
        ControlCase{"left_1_row_24", 29, 24, 1, 23, 80}, ControlCase{"left_1_row_1_stays", 29, 1, 1, 1, 1},
        ControlCase{"left_1_row_25_stays", 29, 25, 1, 25, 1}, ControlCase{"up_middle", 30, 5, 10, 4, 10},
        ControlCase{"up_row_24", 30, 24, 81, 23, 81}, ControlCase{"up_row_1_stays", 30, 1, 10, 1, 10},
        ControlCase{"up_row_25_stays", 30, 25, 10, 25, 10}, ControlCase{"down_middle", 31, 5, 10, 6, 10},
        ControlCase{"down_row_23", 31, 23, 10, 24, 10}, ControlCase{"down_row_24_stays", 31, 24, 10, 24, 10},
        ControlCase{"down_row_25_stays", 31, 25, 10, 25, 10}),
    [](const auto& info) { return std::string(info.param.name); });

struct TabCase {
    const char* name;
    int row;
    int column;
    int end_row;
    int end_column;
    // Differs from row only when the tab starts at column 81, because the wrap then comes before
    // the first space.
    int first_space_row;
    int first_space_column;
};

// Carries the parameter only. The plain TESTs named Tab below don't use this class.
class Tab : public ::testing::TestWithParam<TabCase> {};

// A tab overwrites cells with spaces up to the next stop and doesn't just move the cursor. Stops
// are at columns 1, 9, 17 and so on up to 73, and then 81, the end of the row.
TEST_P(Tab, WritesSpacesToTheNextStop) {
    const TabCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // Dots in the cells make the written spaces visible. Row 24 is filled to column 80 and no
    // further, so filling doesn't scroll.
    for (int row = 1; row <= 24; ++row) {
        fakes.console.move_cursor(row, 1);
        fakes.console.print_text(text_of('.', 80));
    }
    fakes.console.move_cursor(c.row, c.column);
    fakes.console.put_chars(std::string(1, static_cast<char>(9)));
    expect_cursor(fakes, c.end_row, c.end_column);
    // The number of spaces follows from the two columns: from 2 to 9 there are 7, from 80 to 81
    // there is 1. For the case at column 81 the spaces begin at column 1 of row 4, so 9 - 1 gives
    // 8.
    const int written = c.end_column - c.first_space_column;
    for (int i = 0; i < written; ++i) {
        EXPECT_EQ(fakes.cell_at(c.end_row, c.first_space_column + i).character, ' ') << i;
    }
    EXPECT_EQ(fakes.cell_at(c.first_space_row, c.first_space_column).character, ' ');
}

// The stop after a column is (column - 1) / 8 * 8 + 9 in whole numbers: column 8 gives 9, column 9
// gives 17, column 74 gives 81. At column 81 the pending wrap comes first, and the tab then runs
// from column 1 to 9 on the next row.
INSTANTIATE_TEST_SUITE_P(Cases, Tab,
                         ::testing::Values(TabCase{"at_1", 3, 1, 3, 9, 3, 1}, TabCase{"at_2", 3, 2, 3, 9, 3, 2},
                                           TabCase{"at_8", 3, 8, 3, 9, 3, 8}, TabCase{"at_9", 3, 9, 3, 17, 3, 9},
                                           TabCase{"at_74", 3, 74, 3, 81, 3, 74},
                                           TabCase{"at_80", 3, 80, 3, 81, 3, 80},
                                           TabCase{"at_81_wraps", 3, 81, 4, 9, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tab, AtColumn1WritesExactlyEightSpaces) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.print_text(text_of('.', 20));
    fakes.console.locate(1, 1);
    fakes.console.put_chars(std::string(1, static_cast<char>(9)));
    // Of the 20 dots the first 8 are overwritten and 12 remain, so the tab stops right before
    // column 9.
    EXPECT_EQ(fakes.row_text_trimmed(1), "        ............");
}

TEST(Tab, AtColumn80WritesOneSpace) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.print_text(text_of('.', 80));
    // The first item left the cursor at column 81, so these five dots start on row 2. They show
    // whether the tab at column 80 spills over to the next row.
    fakes.console.print_text(text_of('.', 5));
    fakes.console.locate(1, 80);
    fakes.console.put_chars(std::string(1, static_cast<char>(9)));
    EXPECT_EQ(fakes.cell_at(1, 80).character, ' ');
    EXPECT_EQ(fakes.cell_at(1, 79).character, '.');
    EXPECT_EQ(fakes.row_text_trimmed(2), ".....");
    expect_cursor(fakes, 1, 81);
}

TEST(ControlCodes, LineFeedAndCarriageReturnEachEndALine) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // Codes 13 and 10 each end a line, so the pair counts twice: 'a' is on row 1, 13 leads to row
    // 2, 10 to row 3, where 'b' goes. The single 10 and the single 13 then lead to rows 4 and 5.
    fakes.console.print_text(bytes({'a', 13, 10, 'b', 10, 'c', 13, 'd'}));
    EXPECT_EQ(fakes.row_text_trimmed(1), "a");
    EXPECT_EQ(fakes.row_text_trimmed(2), "");
    EXPECT_EQ(fakes.row_text_trimmed(3), "b");
    EXPECT_EQ(fakes.row_text_trimmed(4), "c");
    EXPECT_EQ(fakes.row_text_trimmed(5), "d");
    expect_cursor(fakes, 5, 2);
}

TEST(ControlCodes, FormFeedClearsTheScreen) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.set_colour(0, 3);
    fakes.console.locate(9, 9);
    // The 'x' lands at row 9, column 9 and is wiped by code 12 in the same text. The 'y' is
    // printed after the clearing and therefore lands at row 1, column 1.
    fakes.console.print_text(bytes({'x', 12, 'y'}));
    EXPECT_EQ(fakes.row_text_trimmed(9), "");
    EXPECT_EQ(fakes.row_text_trimmed(25), "");
    EXPECT_EQ(fakes.row_text_trimmed(1), "y");
    // The cleared cells take the colours in force at that moment, 0 on 3, down to the last cell.
    EXPECT_EQ(fakes.cell_at(25, 80).attribute, 0x30);
    expect_cursor(fakes, 1, 2);
}

// The bell takes up no column, so 'a' and 'b' are neighbours. The test calls no flush: the display
// holds the 'a' because ringing brings it up to date first.
TEST(ControlCodes, BellInsideTextRingsAndWritesNothing) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.print_text(bytes({'a', 7, 'b'}));
    EXPECT_EQ(fakes.row_text_trimmed(1), "ab");
    EXPECT_EQ(fakes.display.bells, 1);
    // The bell follows what was printed before it.
    EXPECT_EQ(fakes.display.cells[platform::cell_index(1, 1)].character, 'a');
    expect_cursor(fakes, 1, 3);
}

TEST(ControlCodes, CodesWithoutActionAreGlyphs) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // Holds every code below 32 except 7, 9 to 13 and 28 to 31, which have an effect, and a few
    // codes from 127 up. A code that gains an effect must leave this list.
    const std::vector<int> glyph_codes = {0, 1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 127, 186, 205, 234, 255};
    std::string text;
    for (int code : glyph_codes) {
        text.push_back(static_cast<char>(code));
    }
    fakes.console.print_text(text);
    for (std::size_t i = 0; i < glyph_codes.size(); ++i) {
        EXPECT_EQ(fakes.cell_at(1, static_cast<int>(i) + 1).character, glyph_codes[i]) << glyph_codes[i];
    }
    // Each glyph takes one column, so 27 codes end at column 28.
    expect_cursor(fakes, 1, static_cast<int>(glyph_codes.size()) + 1);
    EXPECT_EQ(fakes.display.bells, 0);
}

// ---- Colours ---------------------------------------------------------------------

struct ColourCase {
    const char* name;
    // The first pair gives a known starting point, so that a value left out of the second call
    // shows which colour was kept.
    std::optional<long> first_foreground;
    std::optional<long> first_background;
    // std::nullopt keeps the foreground already set.
    std::optional<long> foreground;
    std::optional<long> background;
    // The background is in the upper four bits and the foreground in the lower four, with the top
    // bit set for blinking.
    int attribute;
};

// Carries the parameter only; each case starts with a new console.
class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, GiveTheAttribute) {
    const ColourCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.set_colour(c.first_foreground, c.first_background);
    fakes.console.set_colour(c.foreground, c.background);
    // The attribute is worked out by set_colour itself and is checked before anything is printed;
    // the cell written next must then carry the same value.
    EXPECT_EQ(testing_support::model_of(fakes.console).attribute, c.attribute);
    fakes.console.print_text("x");
    EXPECT_EQ(fakes.cell_at(1, 1).attribute, c.attribute);
}

// The attribute is the foreground modulo 16, plus 16 times the background modulo 8, plus 128 when
// the foreground is 16 or more. Foreground 20 on background 7 gives 4 + 0x70 + 0x80 = 0xF4.
// Backgrounds 8 to 15 are accepted but lose their upper bit: 9 acts as 1, so 14 on 9 gives 0x1E,
// the same as 14 on 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Colours,
    ::testing::Values(ColourCase{"blue_on_cyan", 7, 0, 1, 3, 0x31}, ColourCase{"white_on_blue", 7, 0, 15, 1, 0x1F},
                      ColourCase{"yellow_on_background_9", 7, 0, 14, 9, 0x1E},
                      ColourCase{"yellow_on_blue", 7, 0, 14, 1, 0x1E}, ColourCase{"black_on_black", 7, 0, 0, 0, 0x00},
                      ColourCase{"black_on_cyan", 7, 0, 0, 3, 0x30}, ColourCase{"black_on_white", 7, 0, 0, 7, 0x70},
                      ColourCase{"bright_white_keeps_background", 0, 7, 15, std::nullopt, 0x7F},
                      ColourCase{"background_only", 14, 0, std::nullopt, 4, 0x4E},
                      ColourCase{"nothing_given", 1, 3, std::nullopt, std::nullopt, 0x31},
                      ColourCase{"blink", 7, 0, 16 + 4, 7, 0xF4}, ColourCase{"blink_highest", 7, 0, 31, 15, 0xFF},
                      ColourCase{"background_15", 7, 0, 2, 15, 0x72}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Colours, CellsAlreadyShownKeepTheirColours) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.print_text("a");
    fakes.console.set_colour(1, 3);
    fakes.console.print_text("b");
    EXPECT_EQ(fakes.cell_at(1, 1).attribute, 0x07);
    EXPECT_EQ(fakes.cell_at(1, 2).attribute, 0x31);
    // This cell was cleared but not printed to, so it keeps the colours of the clearing, 7 on 0,
    // although the colour was changed later.
    EXPECT_EQ(fakes.cell_at(1, 3).attribute, 0x07);
}

TEST(Colours, ClearScreenFillsAllCellsInTheCurrentColours) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    number_rows(fakes);
    fakes.console.set_colour(1, 3);
    fakes.console.locate(12, 12);
    fakes.console.clear_screen();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // ASSERT ends the test at the first wrong cell; EXPECT could report up to 2000 of
            // them.
            ASSERT_EQ(fakes.cell_at(row, column), (console::Cell{' ', 0x31})) << row << "," << column;
        }
    }
    expect_cursor(fakes, 1, 1);
}

struct RefusedColour {
    const char* name;
    // std::nullopt leaves the colour out of the call, so the other value alone has to cause the
    // refusal.
    std::optional<long> foreground;
    std::optional<long> background;
};

// Carries the parameter only.
class RefusedColours : public ::testing::TestWithParam<RefusedColour> {};

// A refused call must change neither colour. With a good foreground 2 and a bad background 16, the
// foreground has to stay 14, so both values must be checked before either is stored.
TEST_P(RefusedColours, RaiseError5AndChangeNothing) {
    const RefusedColour& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.set_colour(14, 1);
    const console::TextScreen before = testing_support::model_of(fakes.console);
    // Stays 0 when nothing is thrown, so a value wrongly accepted fails the comparison with 5
    // below.
    int number = 0;
    try {
        fakes.console.set_colour(c.foreground, c.background);
    } catch (const console::RunTimeError& error) {
        number = error.number;
    }
    EXPECT_EQ(number, 5);
    const console::TextScreen& after = testing_support::model_of(fakes.console);
    EXPECT_EQ(after.foreground, before.foreground);
    EXPECT_EQ(after.background, before.background);
    EXPECT_EQ(after.attribute, before.attribute);
}

// Foregrounds from 0 to 31 and backgrounds from 0 to 15 are accepted. The check must be made on
// the full value: 256 + 7 cut down to a byte would be 7, a valid colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedColours,
    ::testing::Values(RefusedColour{"foreground_32", 32, 0}, RefusedColour{"background_16", 0, 16},
                      RefusedColour{"good_foreground_bad_background", 2, 16},
                      RefusedColour{"bad_foreground_good_background", 32, 2},
                      RefusedColour{"negative_foreground", -1, 0}, RefusedColour{"negative_background", 0, -1},
                      RefusedColour{"only_foreground_negative", -1, std::nullopt},
                      RefusedColour{"only_background_big", std::nullopt, 256},
                      RefusedColour{"beyond_a_byte", 256 + 7, 0}, RefusedColour{"huge", 1L << 40, 0},
                      RefusedColour{"huge_negative", -(1L << 40), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every refusal of set_colour is one site, and every refusal of locate another.
TEST(Colours, RefusalsCarryTheAddressOfTheirOperation) {
    ConsoleFakes fakes;
    // Takes a plain function pointer, so the lambdas passed to it must not capture anything; the
    // console comes in as their argument.
    const auto location_of = [&fakes](void (*call)(console::Console&)) {
        try {
            call(fakes.console);
        } catch (const console::RunTimeError& error) {
            return std::pair{error.location.segment, error.location.offset};
        }
        // Returned when the call isn't refused. Both return statements must give the same type, so
        // segment and offset have to stay std::uint16_t for this lambda to compile.
        return std::pair<std::uint16_t, std::uint16_t>{};
    };
    // The expected addresses are looked up by site, so the test holds no address numbers of its
    // own.
    const auto colour = console::site_error(console::ErrorSite::colour_out_of_range).location;
    const auto place = console::site_error(console::ErrorSite::locate_out_of_range).location;
    const std::pair colour_address{colour.segment, colour.offset};
    const std::pair locate_address{place.segment, place.offset};
    EXPECT_EQ(location_of([](console::Console& c) { c.set_colour(99, 0); }), colour_address);
    EXPECT_EQ(location_of([](console::Console& c) { c.set_colour(0, 99); }), colour_address);
    EXPECT_EQ(location_of([](console::Console& c) { c.locate(26, 1); }), locate_address);
    EXPECT_EQ(location_of([](console::Console& c) { c.locate(std::nullopt, 0); }), locate_address);
    // Without this, equal addresses for the two operations would let the comparisons above pass
    // while telling nothing apart.
    EXPECT_NE(colour_address, locate_address);
}

// ---- locate ------------------------------------------------------------------------

struct LocateCase {
    const char* name;
    // std::nullopt keeps the row where it is; the same goes for the column.
    std::optional<long> row;
    std::optional<long> column;
    // While the function-key line is shown it owns row 25, and locate then accepts rows 1 to 24.
    bool key_line;
    int end_row;  // 0: refused
    int end_column;
};

// Carries the parameter only.
class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, AcceptsOrRefuses) {
    const LocateCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    if (c.key_line) {
        fakes.console.toggle_key_line();
    }
    // Column 81 is chosen because locate itself doesn't accept it. It lets the cases show that a
    // column left out is kept as it is, without being checked against the limit of 80.
    fakes.console.move_cursor(7, 81);
    int number = 0;
    try {
        fakes.console.locate(c.row, c.column);
    } catch (const console::RunTimeError& error) {
        number = error.number;
    }
    if (c.end_row == 0) {
        EXPECT_EQ(number, 5);
        // A refusal leaves the cursor alone entirely: in the case of row 3 with column 81, the
        // good row must not be taken over.
        expect_cursor(fakes, 7, 81);
    } else {
        EXPECT_EQ(number, 0);
        expect_cursor(fakes, c.end_row, c.end_column);
    }
}

// Rows 1 to 25 (24 with the key line) and columns 1 to 80 are accepted. The end row 0 marks a
// refusal. Row 256 + 3 has to be refused as the number it is; cut down to a byte it would pass as
// row 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Locate,
    ::testing::Values(LocateCase{"corner_25_80", 25, 80, false, 25, 80}, LocateCase{"top_left", 1, 1, false, 1, 1},
                      LocateCase{"row_24_with_key_line", 24, 80, true, 24, 80},
                      LocateCase{"row_only", 3, std::nullopt, false, 3, 81},
                      LocateCase{"column_only", std::nullopt, 5, false, 7, 5},
                      LocateCase{"nothing", std::nullopt, std::nullopt, false, 7, 81},
                      LocateCase{"row_0", 0, 1, false, 0, 0}, LocateCase{"row_26", 26, 1, false, 0, 0},
                      LocateCase{"column_0", 1, 0, false, 0, 0}, LocateCase{"column_81", 1, 81, false, 0, 0},
                      LocateCase{"row_25_with_key_line", 25, 1, true, 0, 0},
                      LocateCase{"good_row_bad_column", 3, 81, false, 0, 0},
                      LocateCase{"bad_row_good_column", 26, 3, false, 0, 0},
                      LocateCase{"negative_row", -1, 1, false, 0, 0},
                      LocateCase{"negative_column", 1, -5, false, 0, 0},
                      LocateCase{"row_a_byte_away", 256 + 3, 1, false, 0, 0},
                      LocateCase{"huge_column", 1, 1L << 33, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Function-key line ---------------------------------------------------------------

std::string key_line_text() {
    std::string line = text_of(' ', 80);
    for (int k = 1; k <= 10; ++k) {
        const std::string number = std::to_string(k);
        // Slot k starts at index 8 * k - 8: slot 1 at 0, slot 2 at 8, slot 10 at 72. Each slot is
        // eight columns wide, so the ten fill the row exactly, and the rest of a slot stays blank.
        std::copy(number.begin(), number.end(), line.begin() + (8 * k - 8));
    }
    return line;
}

TEST(KeyLine, ShowsTenSlotNumbers) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.set_colour(14, 1);
    fakes.console.locate(10, 20);
    fakes.console.toggle_key_line();
    const std::string line = fakes.row_text(25);
    EXPECT_EQ(line, key_line_text());
    // These three are written out by hand, so a mistake in key_line_text can't confirm itself.
    // Index 8 is column 9 and index 72 is column 73.
    EXPECT_EQ(line.substr(0, 2), "1 ");
    EXPECT_EQ(line.substr(8, 2), "2 ");
    EXPECT_EQ(line.substr(72, 3), "10 ");
    EXPECT_EQ(fakes.cell_at(25, 1).attribute, 0x1E);
    EXPECT_EQ(fakes.cell_at(25, 80).attribute, 0x1E);
    // Drawing the line on row 25 must not move the cursor.
    expect_cursor(fakes, 10, 20);
    EXPECT_TRUE(testing_support::model_of(fakes.console).key_line_shown);
}

TEST(KeyLine, SecondToggleBlanksRow25) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.toggle_key_line();
    // The colours change between the two toggles, so the blanks show which ones are used: those in
    // force when the line is removed (0x70), not those it was drawn in.
    fakes.console.set_colour(0, 7);
    fakes.console.locate(3, 4);
    fakes.console.toggle_key_line();
    EXPECT_EQ(fakes.row_text(25), text_of(' ', 80));
    EXPECT_EQ(fakes.cell_at(25, 40).attribute, 0x70);
    expect_cursor(fakes, 3, 4);
    EXPECT_FALSE(testing_support::model_of(fakes.console).key_line_shown);
}

TEST(KeyLine, ClearScreenDrawsItAgain) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.toggle_key_line();
    // move_cursor reaches row 25 while the key line is shown, where locate would raise an error.
    // Text printed there overwrites the line until it is drawn again.
    fakes.console.move_cursor(25, 1);
    fakes.console.print_text("overwritten");
    EXPECT_EQ(fakes.row_text(25).substr(0, 11), "overwritten");
    fakes.console.set_colour(15, 1);
    // Clearing wipes row 25 with the other rows and then draws the key line in the current
    // colours, 15 on 1, so the overwritten text is gone.
    fakes.console.clear_screen();
    EXPECT_EQ(fakes.row_text(25), key_line_text());
    EXPECT_EQ(fakes.cell_at(25, 1).attribute, 0x1F);
    EXPECT_EQ(fakes.row_text(24), text_of(' ', 80));
}

TEST(KeyLine, DoesNotScrollWithTheRegion) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.toggle_key_line();
    fakes.console.locate(24, 1);
    // The line end on row 24 scrolls the "x" to row 23, while row 25 keeps the key line.
    fakes.console.print_line("x");
    EXPECT_EQ(fakes.row_text(25), key_line_text());
    EXPECT_EQ(fakes.row_text_trimmed(23), "x");
}

TEST(KeyLine, CloseScreenRemovesItAndShowsTheCursor) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.set_colour(0, 3);
    fakes.console.toggle_key_line();
    fakes.console.print_text("kept");
    // Closing blanks the key line's row in the current colours, leaves the printed text in place
    // and gives the cursor a visible shape. It also brings the display up to date itself, as no
    // flush follows here.
    fakes.console.close_screen();
    EXPECT_EQ(fakes.row_text(25), text_of(' ', 80));
    EXPECT_EQ(fakes.cell_at(25, 1).attribute, 0x30);
    EXPECT_EQ(fakes.row_text_trimmed(1), "kept");
    EXPECT_EQ(testing_support::model_of(fakes.console).attribute, 0x30);
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, CursorShape::underline);
    EXPECT_EQ(fakes.display.cells, testing_support::model_of(fakes.console).cells);
    // Switching the key line on left the cursor at row 1, column 1, so the four letters end at
    // column 5.
    EXPECT_EQ(fakes.display.last_frame.cursor_row, 1);
    EXPECT_EQ(fakes.display.last_frame.cursor_column, 5);
}

// ---- Bell and cursor visibility ---------------------------------------------------------

TEST(Beep, RingsOncePerCallAndChangesNoCell) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(4, 9);
    fakes.console.print_text("ab");
    const platform::CellGrid before = testing_support::model_of(fakes.console).cells;
    fakes.console.beep();
    fakes.console.beep();
    // Code 7 sent as a character rings just as beep does, which makes three rings in total.
    fakes.console.put_chars(std::string(1, static_cast<char>(7)));
    EXPECT_EQ(fakes.display.bells, 3);
    EXPECT_TRUE(testing_support::model_of(fakes.console).cells == before);
    expect_cursor(fakes, 4, 11);
    // With the screen as the sole output, ringing puts no byte 7 into standard output.
    EXPECT_TRUE(fakes.output_bytes().empty());
}

TEST(Beep, BringsTheDisplayUpToDateFirst) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.print_text("seen");
    fakes.console.beep();
    // The one present comes from beep: clearing and printing change the model and leave the
    // display alone until something brings it up to date.
    EXPECT_EQ(fakes.display.presents, 1);
    EXPECT_EQ(fakes.display.cells, testing_support::model_of(fakes.console).cells);
}

using Operation = void (*)(console::Console&);

struct VisibilityCase {
    const char* name;
    Operation operation;
    // True when the operation must leave the cursor hidden, false when it must keep the shape that
    // was set.
    bool hides;
};

// Carries the parameter only.
class CursorVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(CursorVisibility, OnlyTheCursorShapeShowsIt) {
    const VisibilityCase& c = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(5, 5);
    // Has to come after clear_screen and locate, since both hide the cursor. The half block
    // differs from the shapes a console starts with, so finding it afterwards proves that the
    // shape was kept.
    fakes.console.set_cursor_shape(CursorShape::half_block);
    c.operation(fakes.console);
    EXPECT_EQ(testing_support::model_of(fakes.console).cursor_shape, c.hides ? CursorShape::hidden : CursorShape::half_block);
}

// Operations that write or that place the cursor hide it, so a program must set the shape again
// after them. Changing colours, ringing and asking for the position leave it alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorVisibility,
    ::testing::Values(VisibilityCase{"clear_screen", [](console::Console& c) { c.clear_screen(); }, true},
                      VisibilityCase{"locate", [](console::Console& c) { c.locate(2, 2); }, true},
                      VisibilityCase{"print_text", [](console::Console& c) { c.print_text("a"); }, true},
                      VisibilityCase{"print_line", [](console::Console& c) { c.print_line("a"); }, true},
                      VisibilityCase{"put_char", [](console::Console& c) { c.put_chars(std::string(1, static_cast<char>('a'))); }, true},
                      VisibilityCase{"new_line", [](console::Console& c) { c.new_line(); }, true},
                      VisibilityCase{"move_cursor", [](console::Console& c) { c.move_cursor(3, 3); }, true},
                      VisibilityCase{"toggle_key_line", [](console::Console& c) { c.toggle_key_line(); }, true},
                      VisibilityCase{"set_colour", [](console::Console& c) { c.set_colour(1, 2); }, false},
                      VisibilityCase{"beep", [](console::Console& c) { c.beep(); }, false},
                      VisibilityCase{"cursor_position", [](console::Console& c) { (void)c.cursor_position(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorVisibility, SetCursorShapeReachesTheDisplayAtTheNextFlush) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.locate(3, 7);
    fakes.console.set_cursor_shape(CursorShape::underline);
    fakes.console.flush();
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, CursorShape::underline);
    EXPECT_EQ(fakes.display.last_frame.cursor_row, 3);
    EXPECT_EQ(fakes.display.last_frame.cursor_column, 7);
    // Printing hides the cursor again, and the display learns of it at the next flush.
    fakes.console.print_text("x");
    fakes.console.flush();
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, CursorShape::hidden);
}

// ---- move_cursor ------------------------------------------------------------------------

TEST(MoveCursor, TakesRow25AndColumn81WithoutError) {
    ConsoleFakes fakes;
    // Shown on purpose: row 25 is then closed to locate, and move_cursor must still accept it.
    fakes.console.toggle_key_line();
    fakes.console.move_cursor(25, 81);
    expect_cursor(fakes, 25, 81);
}

// Values outside the grid are brought to the nearest valid one: rows to 1 and 25, columns to 1 and
// 81. So 0, 0 becomes 1, 1, and 99, 500 becomes 25, 81.
TEST(MoveCursor, OutOfGridValuesStayOnTheGrid) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(0, 0);
    expect_cursor(fakes, 1, 1);
    fakes.console.move_cursor(99, 500);
    expect_cursor(fakes, 25, 81);
    fakes.console.print_text("x");
    // The "x" finds a wrap pending on row 25, which scrolls the region and goes on at row 24,
    // column 1.
    expect_cursor(fakes, 24, 2);
}

// ---- Start ---------------------------------------------------------------------------

TEST(OpenScreen, StartState) {
    ConsoleFakes fakes;
    const console::TextScreen& s = testing_support::model_of(fakes.console);
    EXPECT_EQ(s.foreground, 7);
    EXPECT_EQ(s.background, 0);
    // Foreground 7 on background 0 gives 0 * 16 + 7.
    EXPECT_EQ(s.attribute, 7);
    EXPECT_FALSE(s.key_line_shown);
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(s.column, 1);
    EXPECT_EQ(s.cursor_shape, CursorShape::hidden);
    // Kept apart from the current shape: the cursor starts hidden while this field holds the
    // underline.
    EXPECT_EQ(s.start_cursor_shape, CursorShape::underline);
    EXPECT_EQ(console::ConsoleProbe::stream_column(fakes.console), 1);
    // Creating a console doesn't draw anything; the display stays as it is until the first update.
    EXPECT_EQ(fakes.display.presents, 0);
}

// The console takes the strategies it is given and works none out again.
TEST(Strategies, AreTakenAsGiven) {
    for (const auto output : {console::OutputStrategy::cells, console::OutputStrategy::stream,
                              console::OutputStrategy::both}) {
        for (const auto echo : {console::EchoStrategy::none, console::EchoStrategy::grouped,
                                console::EchoStrategy::as_typed}) {
            // Owns the devices that the second console is built on, so it must be declared before
            // that console and outlive it.
            ConsoleFakes fakes;
            console::ConsoleDevices devices = testing_support::fake_devices(
                &fakes.display, fakes.keyboard, fakes.output, fakes.errors, fakes.process, true, true);
            // Replaces the mode in the finished devices, so the console gets exactly this pair,
            // whatever fake_devices put there. The two loops go through all nine pairs.
            devices.mode = platform::RunMode{output, echo, false};
            const console::Console given(devices);
            EXPECT_EQ(console::ConsoleProbe::output_strategy(given), output);
            EXPECT_EQ(console::ConsoleProbe::echo(given), echo);
            EXPECT_EQ(console::ConsoleProbe::shows_key_pause(given), platform::shows_key_pause(devices.mode));
        }
    }
}

// ---- Redirected standard output ------------------------------------------------------

struct StreamCase {
    const char* name;
    // A std::string and not a character pointer, because a text may hold the code 0.
    std::string text;
    std::string bytes;
    // Counted from 1, as the place where the next character goes: "abc" leaves it at 4.
    int stream_column;
};

// Carries the parameter only; the plain TESTs named Redirected don't use it.
class Redirected : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Redirected, PrintTextWritesBytes) {
    const StreamCase& c = GetParam();
    // No screen is shown and standard output is redirected, so printed text goes to the stream
    // alone. The cells, the model's cursor and the bell must stay untouched, which the checks
    // after the printing confirm.
    ConsoleFakes fakes(false, false);
    fakes.console.clear_screen();
    const platform::CellGrid before = testing_support::model_of(fakes.console).cells;
    fakes.console.print_text(c.text);
    EXPECT_EQ(fakes.output_bytes(), c.bytes);
    EXPECT_EQ(console::ConsoleProbe::stream_column(fakes.console), c.stream_column);
    EXPECT_TRUE(testing_support::model_of(fakes.console).cells == before);
    expect_cursor(fakes, 1, 1);
    EXPECT_EQ(fakes.display.bells, 0);
}

// Codes 10 and 13 each become the two bytes 13 and 10, so the pair 13, 10 gives two line ends. The
// other codes pass through as one byte. Codes 11 and 12 set the column back to 1, a tab moves it
// to the next stop (2 to 9, 9 to 17), and the rest count one column each, even the bell and the
// cursor codes. A long item isn't broken at column 80: 100 characters end at column 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, Redirected,
    ::testing::Values(StreamCase{"plain", "abc", "abc", 4},
                      StreamCase{"line_feed_is_cr_lf", bytes({'a', 10, 'b'}), bytes({'a', 13, 10, 'b'}), 2},
                      StreamCase{"return_is_cr_lf", bytes({'a', 13}), bytes({'a', 13, 10}), 1},
                      StreamCase{"cr_lf_is_two_line_ends", bytes({13, 10}), bytes({13, 10, 13, 10}), 1},
                      StreamCase{"home_resets_column", bytes({'a', 'b', 11}), bytes({'a', 'b', 11}), 1},
                      StreamCase{"form_feed_resets_column", bytes({'a', 12}), bytes({'a', 12}), 1},
                      StreamCase{"bell_is_a_byte", bytes({'a', 7}), bytes({'a', 7}), 3},
                      StreamCase{"cursor_codes_are_bytes", bytes({28, 29, 30, 31}), bytes({28, 29, 30, 31}), 5},
                      StreamCase{"tab_to_next_stop", bytes({'a', 9}), bytes({'a', 9}), 9},
                      StreamCase{"tab_at_stop", bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 9}),
                                 bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 9}), 17},
                      StreamCase{"high_codes", bytes({201, 205, 187, 234}), bytes({201, 205, 187, 234}), 5},
                      StreamCase{"nul_byte", std::string(1, '\0'), std::string(1, '\0'), 2},
                      StreamCase{"no_wrap_inside_an_item", text_of('w', 100), text_of('w', 100), 101}),
    [](const auto& info) { return std::string(info.param.name); });

// The stream column after each code, as written out one code at a time.
int reference_stream_column(std::string_view text) {
    int column = 1;
    for (char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code == 9) {
            // The next tab stop, as on the screen but without an end at column 80: column 2 gives
            // 1 / 8 * 8 + 9 = 9, column 9 gives 17. The column stops counting at 255.
            column = std::min((column - 1) / 8 * 8 + 9, 255);
        } else if (code >= 10 && code <= 13) {
            column = 1;
        } else {
            column = std::min(column + 1, 255);
        }
    }
    return column;
}

TEST(Redirected, LongTextsKeepEveryByteAndTheColumn) {
    const std::vector<int> specials = {0, 7, 9, 10, 11, 12, 13, 31, 32, 128, 255};
    const std::vector<std::size_t> positions = {0, 7, 8, 15, 16, 33};
    for (int special : specials) {
        for (std::size_t position : positions) {
            std::string text(40, 'k');
            text[position] = static_cast<char>(special);
            std::string expected;
            for (char c : text) {
                // A carriage return and a line feed both come out as the pair; every other code,
                // the tab included, stays one byte.
                expected += (c == 10 || c == 13) ? std::string("\r\n") : std::string(1, c);
            }
            // New fakes for each text, so the column starts at 1, as it does in
            // reference_stream_column.
            ConsoleFakes fakes(false, false);
            fakes.console.print_text(text);
            EXPECT_EQ(fakes.output_bytes(), expected) << "code " << special << " at " << position;
            EXPECT_EQ(console::ConsoleProbe::stream_column(fakes.console), reference_stream_column(text))
                << "code " << special << " at " << position;
        }
    }
}

TEST(Redirected, ItemRuleUsesTheStreamColumn) {
    ConsoleFakes fakes(false, false);
    fakes.console.clear_screen();
    fakes.console.locate(1, 70);  // the model's cursor does not matter
    fakes.console.print_text(text_of('a', 40));
    // The first item ends at column 41, so this one reaches exactly column 80 and still fits. The
    // column is then 81, and the "c" gets a line end before it, while the empty text after it adds
    // nothing.
    fakes.console.print_text(text_of('b', 40));
    fakes.console.print_text("c");
    fakes.console.print_text("");
    EXPECT_EQ(fakes.output_bytes(), text_of('a', 40) + text_of('b', 40) + "\r\nc");
    EXPECT_EQ(console::ConsoleProbe::stream_column(fakes.console), 2);
    expect_cursor(fakes, 1, 70);
}

// The first item starts at column 1 and is written without a break. The column must stay past 80
// however long the item is: a count that started over at 256 would be 301 - 256 = 45 here, and the
// "b" would seem to fit on the line.
TEST(Redirected, LongLineForcesTheNextItemOntoANewLine) {
    ConsoleFakes fakes(false, false);
    fakes.console.print_text(text_of('a', 300));
    fakes.console.print_text("b");
    EXPECT_EQ(fakes.output_bytes(), text_of('a', 300) + "\r\nb");
}

TEST(Redirected, PrintLineAndNewLine) {
    ConsoleFakes fakes(false, false);
    fakes.console.print_line("one");
    // At column 1 a line end is still written, which gives the empty line between the two words.
    fakes.console.new_line();
    fakes.console.print_line("two");
    EXPECT_EQ(fakes.output_bytes(), "one\r\n\r\ntwo\r\n");
    EXPECT_EQ(console::ConsoleProbe::stream_column(fakes.console), 1);
}

TEST(Redirected, ScreenOperationsWriteNothing) {
    ConsoleFakes fakes(false, false);
    fakes.console.set_colour(1, 3);
    fakes.console.clear_screen();
    fakes.console.locate(5, 5);
    EXPECT_TRUE(fakes.output_bytes().empty());
    // The model goes on following colours, clearing and the cursor although nothing of it is shown
    // or sent to the stream.
    EXPECT_EQ(fakes.cell_at(25, 80), (console::Cell{' ', 0x31}));
    expect_cursor(fakes, 5, 5);
}

TEST(Redirected, BeepIsByte7InTheStream) {
    ConsoleFakes fakes(false, false);
    fakes.console.print_text("ab");
    fakes.console.beep();
    // In the stream the bell is a byte after the text printed before it; the display isn't asked
    // to ring.
    EXPECT_EQ(fakes.output_bytes(), bytes({'a', 'b', 7}));
    EXPECT_EQ(fakes.display.bells, 0);
}

// ---- Both: the screen shown and standard output redirected -------------------------------

// Each output keeps its own place: the cells their cursor, the stream its
// column, so that each gets what it gets alone.
TEST(BothOutputs, EachTakesTheWritesAsItWouldAlone) {
    ConsoleFakes both(true, false);
    ConsoleFakes cells(true, true);
    ConsoleFakes stream(false, false);
    // The same calls run on all three consoles, so each half of the combined one can be compared
    // with a console that has that output alone.
    for (ConsoleFakes* fakes : {&both, &cells, &stream}) {
        fakes->console.clear_screen();
        fakes->console.locate(3, 70);
        // The two places part here: in the cells 20 letters don't fit at column 70 and move to row
        // 4, while the stream is at column 1 and takes them without a line end.
        fakes->console.print_text(text_of('a', 20));
        fakes->console.print_line("bc");
        fakes->console.put_chars(bytes({'d', 9, 'e', 13}));
        fakes->console.locate(10, 79);
        fakes->console.put_chars(std::string(1, static_cast<char>('f')));
        // At column 80 of the cells "gh" moves to the next row. The stream has just the "f" on its
        // line, so no line end may appear there.
        fakes->console.print_text("gh");
        fakes->console.beep();
    }
    EXPECT_EQ(both.output_bytes(), stream.output_bytes());
    EXPECT_EQ(console::ConsoleProbe::stream_column(both.console), console::ConsoleProbe::stream_column(stream.console));
    EXPECT_TRUE(testing_support::model_of(both.console).cells == testing_support::model_of(cells.console).cells);
    EXPECT_EQ(both.where().row, cells.where().row);
    EXPECT_EQ(both.where().column, cells.where().column);
    // One beep reaches both outputs: a ring on the display and, as checked below, a last byte 7 in
    // the stream.
    EXPECT_EQ(both.display.bells, 1);
    EXPECT_EQ(both.output_bytes().back(), '\a');
}

TEST(BothOutputs, LineInputsEchoReachesTheCellsOnly) {
    ConsoleFakes fakes(true, false);
    fakes.console.clear_screen();
    fakes.console.locate(3, 79);
    // Echoed characters wrap one by one and aren't moved as an item: 'x' and 'y' fill columns 79
    // and 80, and 'z' goes to row 4. Code 29 then takes the cursor from column 2 back to column 1.
    fakes.console.echo_chars(bytes({'x', 'y', 'z', 29}));
    EXPECT_EQ(fakes.cell_at(3, 79).character, 'x');
    EXPECT_EQ(fakes.cell_at(3, 80).character, 'y');
    EXPECT_EQ(fakes.cell_at(4, 1).character, 'z');
    expect_cursor(fakes, 4, 1);
    EXPECT_TRUE(fakes.output_bytes().empty());
    // Enter: the stream gets the finished line, the cells a line end.
    fakes.console.end_typed_line("xyz");
    expect_cursor(fakes, 5, 1);
    // The stream gets the text passed to end_typed_line, not the echoed codes, so the cursor
    // movement while typing leaves no trace in it.
    EXPECT_EQ(fakes.output_bytes(), "xyz\r\n");
}

TEST(Redirected, FlushHandsTheBytesToTheStream) {
    ConsoleFakes fakes(false, false);
    fakes.console.print_text("a");
    // Reads what has reached the stream itself. The other tests use output_bytes(), which shows
    // printed text without a flush in the test.
    EXPECT_EQ(fakes.output.bytes, "") << "collected into blocks until then";
    fakes.console.flush();
    EXPECT_EQ(fakes.output.bytes, "a");
    EXPECT_EQ(fakes.output.writes, 1);
}

}  // namespace

namespace {

// The look for a code below 32 that lets most texts be written as one run:
// every length around the 16-code steps, the code at every place, every
// code below 32 and the glyphs next to them.
TEST(CodeRuns, AControlCodeIsFoundAtEveryPlace) {
    // Lengths up to 50 pass 16, 32 and 48, so a code is also tried in the remainder after one, two
    // and three full steps.
    for (std::size_t length = 1; length <= 50; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (const int code : {0, 1, 9, 13, 31, 32, 127, 128, 255}) {
                std::string text(length, 'g');
                text[place] = static_cast<char>(code);
                // 31 is the last code that counts and 32 the first that doesn't. Codes 128 and 255
                // must not count either, although they are negative when char is signed, so the
                // comparison has to be made on unsigned values.
                EXPECT_EQ(console::holds_control_code(text), code < 32)
                    << "length " << length << ", place " << place << ", code " << code;
            }
        }
    }
    EXPECT_FALSE(console::holds_control_code(""));
    // A whole row of one high code, five full steps of 16, must not be reported either.
    EXPECT_FALSE(console::holds_control_code(std::string(80, '\xCD')));
}

}  // namespace
