// The title screen as the user sees it after its status line has scrolled
// rows 1 to 24 up, and the hand-over to the main menu.

#include <string>

#include <gtest/gtest.h>

#include "support/golden_screen.h"
#include "support/trimmed.h"

namespace {

using testing_support::captured_attribute;
using testing_support::captured_text;
using testing_support::matches_golden_screen;
using testing_support::run_program_with_keys;
using testing_support::trimmed;

TEST(TitleScreen, MatchesGoldenScreenWhileWaitingForEnter) {
    const auto run = run_program_with_keys("");
    EXPECT_TRUE(matches_golden_screen("title_screen", run.capture));
}

TEST(TitleScreen, EverythingDrawnAboveRow25IsSeenOneRowHigher) {
    const auto capture = run_program_with_keys("").capture;
    EXPECT_EQ(trimmed(captured_text(capture, 1)), std::string(38, ' ') + "ZOLB");
    EXPECT_EQ(captured_text(capture, 5, 37, 44), "VELMORAX");
    EXPECT_EQ(captured_text(capture, 11, 21, 61), "    This program computes capacitive, or ");
    EXPECT_EQ(captured_text(capture, 15, 21, 61), " capacitance as the unknown value.       ");
    // The shadow of the lower frame ends on row 17, columns 22 to 64.
    EXPECT_EQ(captured_attribute(capture, 17, 22), 0x00);
    EXPECT_EQ(captured_attribute(capture, 17, 64), 0x00);
    EXPECT_EQ(captured_attribute(capture, 17, 21), 0x31);
    // Row 24 scrolled in blank, in the colours in force then.
    EXPECT_EQ(captured_text(capture, 24), std::string(80, ' '));
    EXPECT_EQ(captured_attribute(capture, 24, 1), 0x1F);
    EXPECT_EQ(trimmed(captured_text(capture, 25)), std::string(28, ' ') + "Press <ENTER> to continue.");
    EXPECT_EQ(capture.cursor_row, 25);
    EXPECT_EQ(capture.cursor_column, 55);
}

TEST(TitleScreen, TypedCharactersRunAlongRow25FromColumn55) {
    const auto capture = run_program_with_keys("abc").capture;
    EXPECT_EQ(captured_text(capture, 25, 55, 57), "abc");
    EXPECT_EQ(capture.cursor_column, 58);
    // Nothing more has scrolled: the banner is still on row 1.
    EXPECT_EQ(captured_text(capture, 1, 39, 42), "ZOLB");
}

TEST(TitleScreen, The26thCharacterReachesColumn80AndScrollsOnceMore) {
    const auto capture = run_program_with_keys(std::string(26, 'x')).capture;
    EXPECT_EQ(captured_text(capture, 25, 55, 80), std::string(26, 'x'));
    EXPECT_EQ(captured_text(capture, 1), std::string(80, ' '));  // the banner is gone
    EXPECT_EQ(captured_text(capture, 4, 37, 44), "VELMORAX");
    EXPECT_EQ(capture.cursor_row, 24);
    EXPECT_EQ(capture.cursor_column, 1);
}

TEST(TitleScreen, WhateverIsTypedGoesOnToTheMenuAsABareEnterDoes) {
    const auto after_enter = run_program_with_keys("\r").capture;
    const auto after_text = run_program_with_keys("anything at all\r").capture;
    EXPECT_EQ(after_enter.cells, after_text.cells);
    EXPECT_EQ(captured_text(after_enter, 6, 21, 58), "               MAIN MENU              ");
}

TEST(TitleScreen, AnUnquotedCommaIsRefusedWithRedoFromStart) {
    const auto capture = run_program_with_keys("1,5\r").capture;
    // Enter on row 25 went to row 24 (scrolling); the message lands two rows
    // further on, on row 24 again after two more scrolls.
    EXPECT_EQ(trimmed(captured_text(capture, 23)), "Redo from start");
    EXPECT_EQ(capture.cursor_row, 24);
    EXPECT_EQ(capture.cursor_column, 1);
    const auto run = run_program_with_keys("1,5\r\r");
    EXPECT_EQ(captured_text(run.capture, 6, 21, 58), "               MAIN MENU              ");
}

TEST(TitleScreen, TheReplyIsForgottenAtTheFirstPassOfTheMainLoop) {
    const auto run = run_program_with_keys("hello\r5\r");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.module_values.title_reply, "");
    EXPECT_EQ(run.module_values.menu_choice_text, "5");
    EXPECT_EQ(run.module_values.menu_choice, 5.0);
}

}  // namespace
