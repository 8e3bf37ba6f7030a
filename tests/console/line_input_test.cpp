// The line editor: key scripts against the resulting text, cursor index,
// insert mode, bells and screen cells; read_field with its redo step, break,
// end of input and the four console / redirected combinations.

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/run_time_errors.h"
#include "console/line_input.h"
#include "console/program.h"
#include "support/fake_devices.h"
#include "support/pty_runner.h"
#include "support/trimmed.h"

namespace {

using platform::Key;
using platform::KeyName;
using testing_support::ConsoleFakes;

// Two kinds of key go into one script: named keys, which carry no character, and character keys,
// which carry a byte.
constexpr Key key_left{KeyName::left};
constexpr Key key_right{KeyName::right};
constexpr Key key_home{KeyName::home};
constexpr Key key_end{KeyName::end};
constexpr Key key_insert{KeyName::insert};
constexpr Key key_delete{KeyName::delete_key};
constexpr Key key_word_left{KeyName::ctrl_left};
constexpr Key key_word_right{KeyName::ctrl_right};
constexpr Key key_erase_to_end{KeyName::ctrl_end};
// A function key is told apart by its number as well as its name; this one carries 1.
constexpr Key key_f1{KeyName::function, 1};
// Backspace, Tab, Escape and Enter arrive as the control characters 8, 9, 27 and 13, so typed text
// that holds "\r" finishes a line just as key_enter does.
constexpr Key key_backspace = platform::character_key(8);
constexpr Key key_tab = platform::character_key(9);
constexpr Key key_escape = platform::character_key(27);
constexpr Key key_enter = platform::character_key(13);

// One piece of a key script: typed text (one key per byte) or one key.
struct Stroke {
    std::vector<Key> keys;
    // The constructors are implicit so that one braced list can mix text and keys. A literal needs
    // this overload of its own, because going through std::string would take two user-defined
    // conversions. The text ends at its first zero byte, so a key with code 0 has to be given as
    // code(0).
    Stroke(const char* typed) : Stroke(std::string(typed)) {}
    Stroke(const std::string& typed) {
        for (char c : typed) {
            // The cast keeps bytes above 127 positive where char is signed: '\xff' becomes the key
            // with code 255, not -1.
            keys.push_back(platform::character_key(static_cast<std::uint8_t>(c)));
        }
    }
    Stroke(Key key) : keys{key} {}
};

// Flattens the pieces in order, so script({"ab", key_left}) gives three keys: 'a', 'b' and Left.
// The bounds between pieces are lost; a test that needs to look at the screen between them passes
// several scripts to edit().
std::vector<Key> script(std::initializer_list<Stroke> strokes) {
    std::vector<Key> keys;
    for (const Stroke& stroke : strokes) {
        keys.insert(keys.end(), stroke.keys.begin(), stroke.keys.end());
    }
    return keys;
}

// Only the low eight bits are kept, so callers stay within 0 to 255.
Key code(int value) { return platform::character_key(static_cast<std::uint8_t>(value)); }

// Slow: every key arrives alone, after a wait; pasted: the keys of a piece
// arrive together, with a wait only between pieces.
enum class Pace { slow, pasted };

// The editor as read_field makes it for the fakes' mode.
console::LineEditor editor_of(ConsoleFakes& fakes) {
    return console::LineEditor(fakes.console, fakes.keyboard, &fakes.keyboard, console::ConsoleProbe::echo(fakes.console),
                               true);
}

// What one line's edit showed: the raw text, and what the terminal showed
// after each piece of keys (at the wait that followed it).
struct Edited {
    std::string text;
    // Entry i belongs to piece i. The vector is shorter than the pieces when a wait did not
    // happen, which is why several tests assert its size before they index it.
    std::vector<testing_support::ShownAtWait> after;
};

// Plays the pieces at the pace, each followed by a wait, then Enter, through
// the editor's own reading of keys. An empty first piece shows the line as
// it started.
Edited edit(ConsoleFakes& fakes, const std::vector<std::vector<Key>>& pieces, Pace pace) {
    fakes.keyboard.display = &fakes.display;
    fakes.keyboard.slow_typist = pace == Pace::slow;
    // Running totals of keys: pieces of 3, 1 and 2 keys give 3, 4 and 6. An empty piece repeats
    // the total before it, and an empty first piece gives 0.
    std::vector<std::size_t> ends;
    std::size_t count = 0;
    for (const std::vector<Key>& piece : pieces) {
        fakes.keyboard.keys.insert(fakes.keyboard.keys.end(), piece.begin(), piece.end());
        // The pause ends the piece for the pasted pace: the keys before it arrive together, and
        // the editor has to wait before it sees the next piece or the final Enter.
        fakes.keyboard.pause();
        count += piece.size();
        ends.push_back(count);
    }
    fakes.keyboard.keys.push_back(key_enter);
    console::LineEditor editor = editor_of(fakes);
    Edited edited;
    edited.text = editor.edit_line();
    const std::vector<testing_support::ShownAtWait>& waits = fakes.keyboard.shown_at_waits;
    // Slow, every key is read at a wait; pasted, only the first of a piece.
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // Slow, wait 0 comes before the first key, so the wait numbered n shows the line after n
        // keys: pieces of 3 and 1 keys are seen at waits 3 and 4. Pasted, the first piece is there
        // from the start, so the first wait is the one that follows it and piece i is seen at wait
        // i.
        const std::size_t wait = pace == Pace::slow ? ends[i] : i;
        // A wait that did not happen is reported and then skipped, so the vector is not indexed
        // past its end. EXPECT is used because the ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_LT(wait, waits.size()) << "no wait after piece " << i;
        if (wait < waits.size()) {
            edited.after.push_back(waits[wait]);
        }
    }
    return edited;
}

// One piece, so the result has a single entry: the screen at the wait just before Enter.
Edited edit_keys(ConsoleFakes& fakes, const std::vector<Key>& keys, Pace pace) {
    return edit(fakes, std::vector<std::vector<Key>>{keys}, pace);
}

// Reads the screen as recorded at a wait. The fakes' own row_text_trimmed reads the screen as it
// is when called, which after an edit includes what Enter did.
std::string trimmed_row(const testing_support::ShownAtWait& shown, int row) {
    return testing_support::trimmed(shown.row_text(row));
}

// Row and column both count from 1, as move_cursor takes them.
struct Place {
    int row;
    int column;
};

// Numbers the cells from 0 along rows of 80 columns, so that wrapping becomes plain addition. Row
// 5, column 30 is 4 * 80 + 29 = 349, and place_of(349) leads back to it. Cell 399 is column 80 of
// row 5, and cell 400 is column 1 of row 6.
int linear(Place place) { return (place.row - 1) * 80 + place.column - 1; }
Place place_of(int cell) { return Place{cell / 80 + 1, cell % 80 + 1}; }

// The name becomes part of a test name, so it may hold only letters, digits and underscores and
// must differ from the others. The cursor is an index into the text from 0, and equals the text's
// length when it stands behind the last character.
struct EditCase {
    const char* name;
    std::vector<Key> keys;
    std::string text;
    int cursor;
    bool insert_mode;
    int bells;  // typed slowly
};

// Each script leaves out Enter, which edit() adds. The cases that end by typing "X" or "x" after a
// command show the mode and the index in the text itself: in "abc" after Home, an overwriting X
// gives "Xbc" and an inserting one gives "Xabc".
std::vector<EditCase> edit_cases() {
    // A line holds at most 255 characters. With this one the cases stand exactly on the limit:
    // overwriting inside it still works, while one more character is refused with a bell and
    // leaves the text as it was.
    const std::string full(255, 'a');
    // Tab goes to the next multiple of 8 counted in the text, not in screen columns. From index 3
    // it puts five spaces and stops at 8; from 247 it puts one and stops at 248; from 250 it would
    // need six, reaching 256, so it is refused whole with one bell. In overwrite mode the spaces
    // replace characters, in insert mode they push them on. The bell-only case has 13 keys and
    // expects 13 bells, one for each.
    return {
        {"typing", script({"abc"}), "abc", 3, false, 0},
        {"overwrite_at_home", script({"abc", key_home, "X"}), "Xbc", 1, false, 0},
        {"overwrite_past_end_grows", script({"abc", key_left, "XYZ"}), "abXYZ", 5, false, 0},
        {"insert_at_home", script({"abc", key_home, key_insert, "XY"}), "XYabc", 2, true, 0},
        {"ctrl_r_toggles_insert", script({"abc", key_home, code(18), "X"}), "Xabc", 1, true, 0},
        {"insert_toggled_twice", script({"abc", key_home, key_insert, key_insert, "X"}), "Xbc", 1, false, 0},
        {"left_switches_insert_off", script({"abc", key_insert, key_left, "X"}), "abX", 3, false, 0},
        {"ctrl_j_switches_insert_off", script({"abc", key_home, key_insert, code(10), "X"}), "Xbc", 1, false, 0},
        {"function_key_keeps_insert", script({"abc", key_home, key_insert, key_f1, "X"}), "Xabc", 1, true, 0},
        {"backspace_keeps_insert", script({"abc", key_home, key_insert, key_right, key_insert, key_backspace, "X"}),
         "Xbc", 1, true, 0},
        {"backspace_at_end", script({"abc", key_backspace}), "ab", 2, false, 0},
        {"backspace_inside", script({"abc", key_left, key_backspace}), "ac", 1, false, 0},
        {"backspace_at_start_deletes_under_cursor", script({"abc", key_home, key_backspace}), "bc", 0, false, 0},
        {"backspace_on_empty_line", script({key_backspace}), "", 0, false, 0},
        {"delete_inside", script({"abc", key_home, key_delete}), "bc", 0, false, 0},
        {"delete_at_end", script({"abc", key_delete}), "abc", 3, false, 0},
        {"left_at_start", script({key_left}), "", 0, false, 0},
        {"right_at_end_adds_space", script({"ab", key_right}), "ab ", 3, false, 0},
        {"right_inside", script({"ab", key_home, key_right}), "ab", 1, false, 0},
        {"ctrl_backslash_and_ctrl_bracket", script({"abc", code(29), code(29), code(28)}), "abc", 2, false, 0},
        {"tab_from_start", script({key_tab}), "        ", 8, false, 0},
        {"tab_at_index_3", script({"abc", key_tab, "x"}), "abc     x", 9, false, 0},
        {"tab_overwrites_at_index_3",
         script({"abcdefghij", key_home, key_right, key_right, key_right, key_tab}), "abc     ij", 8, false, 0},
        {"tab_inserts_at_index_3",
         script({"abcdefghij", key_home, key_right, key_right, key_right, key_insert, key_tab}), "abc     defghij", 8,
         true, 0},
        {"tab_counts_text_positions", script({"abcdefghi", key_tab}), "abcdefghi       ", 16, false, 0},
        {"word_left_from_end", script({"ab  cd", key_word_left}), "ab  cd", 4, false, 0},
        {"word_left_twice", script({"ab  cd", key_word_left, key_word_left}), "ab  cd", 0, false, 0},
        {"word_right_from_a", script({"ab  cd", key_home, key_word_right}), "ab  cd", 4, false, 0},
        {"word_right_from_c", script({"ab  cd", key_word_left, key_word_right}), "ab  cd", 6, false, 0},
        {"ctrl_b_and_ctrl_f", script({"ab  cd", code(2), code(2), code(6)}), "ab  cd", 4, false, 0},
        {"punctuation_separates_words", script({"x.y", key_word_left}), "x.y", 2, false, 0},
        {"word_left_over_trailing_blanks", script({"ab  ", key_word_left}), "ab  ", 0, false, 0},
        {"erase_to_end", script({"abcdef", key_home, key_right, key_right, key_erase_to_end}), "ab", 2, false, 0},
        {"ctrl_e_erases_to_end", script({"abcdef", key_left, key_left, code(5)}), "abcd", 4, false, 0},
        {"escape_erases_line", script({"abc", key_left, key_escape}), "", 0, false, 0},
        {"ctrl_u_erases_line", script({"abc", code(21), "z"}), "z", 1, false, 0},
        {"home_and_end", script({"abc", key_home, key_end, "d"}), "abcd", 4, false, 0},
        {"ctrl_k_and_ctrl_n", script({"abc", code(11), "X", code(14), "d"}), "Xbcd", 4, false, 0},
        {"ordinary_control_characters",
         script({code(1), code(4), code(15), code(16), code(17), code(19), code(22), code(23), code(24), code(25),
                 code(26), code(127), code(255)}),
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\xff", 13, false, 0},
        {"bell_only_keys",
         script({"ab", code(7), code(12), code(30), code(31), code(0), Key{KeyName::up}, Key{KeyName::down},
                 Key{KeyName::page_up}, Key{KeyName::page_down}, Key{KeyName::ctrl_home},
                 Key{KeyName::ctrl_page_down}, Key{KeyName::other}, Key{KeyName::suspend}}),
         "ab", 2, false, 13},
        {"bell_keeps_insert", script({"ab", key_home, key_insert, Key{KeyName::up}, "X"}), "Xab", 1, true, 1},
        {"line_of_255", script({full}), full, 255, false, 0},
        {"character_256_refused", script({full, key_end, "b"}), full, 255, false, 1},
        {"character_256_refused_in_insert_mode", script({full, key_home, key_insert, "b"}), full, 0, true, 1},
        {"line_of_255_in_insert_mode", script({key_insert, full}), full, 255, true, 0},
        {"character_255_inserted", script({std::string(254, 'a'), key_home, key_insert, "b"}), "b" + full.substr(1), 1,
         true, 0},
        {"overwrite_inside_a_full_line", script({full, key_home, "xyz"}), "xyz" + full.substr(3), 3, false, 0},
        {"right_at_end_of_full_line", script({full, key_right}), full, 255, false, 1},
        {"tab_refused_at_250", script({std::string(250, 'a'), key_tab}), std::string(250, 'a'), 250, false, 1},
        {"tab_fits_at_247", script({std::string(247, 'a'), key_tab}), std::string(247, 'a') + " ", 248, false, 0},
    };
}

// Runs each case at both paces: text, cursor, shape and cells have to come out the same whether
// keys arrive singly or in groups.
class EditKeys : public testing::TestWithParam<std::tuple<EditCase, Pace>> {};

// The line starts at row 5, column 30 on a blank screen, so a line of 255
// characters wraps over four rows without scrolling. What the terminal shows
// at the wait before Enter gives the cursor (its place) and insert mode (its
// shape).
TEST_P(EditKeys, TextCursorAndScreen) {
    const auto& [edit_case, pace] = GetParam();
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    const Place start{5, 30};
    fakes.console.move_cursor(start.row, start.column);
    const Edited edited = edit_keys(fakes, edit_case.keys, pace);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_EQ(edited.after.size(), 1U);
    const testing_support::ShownAtWait& shown = edited.after.back();

    // This is the raw line, with the spaces that line_to_field would strip, so "ab " after Right
    // at the end is seen as typed.
    EXPECT_EQ(edited.text, edit_case.text);
    EXPECT_EQ(shown.cursor_shape,
              edit_case.insert_mode ? platform::CursorShape::half_block : platform::CursorShape::underline);
    // Pasted characters that do not fit are refused a group at a time with one bell, so the counts
    // in the table hold only when each key is handled alone.
    if (pace == Pace::slow) {
        EXPECT_EQ(fakes.display.bells, edit_case.bells);
    }
    // The line starts at cell 349. The longest, 255 characters, ends at cell 603, which is row 8,
    // column 44.
    const int first = linear(start);
    for (std::size_t i = 0; i < edit_case.text.size(); ++i) {
        const Place at = place_of(first + static_cast<int>(i));
        // Both sides are compared as bytes; without the cast a character such as '\xff' could be
        // negative and would not match its cell.
        EXPECT_EQ(shown.cells[platform::cell_index(at.row, at.column)].character,
                  static_cast<std::uint8_t>(edit_case.text[i]))
            << "index " << i;
    }
    // Looks for characters left behind when the line shrinks: erasing "abcdef" down to "ab" has to
    // blank four cells here. Twenty cells after the longest line reach cell 623, still on row 8.
    for (int i = 0; i < 20; ++i) {
        const Place at = place_of(first + static_cast<int>(edit_case.text.size()) + i);
        EXPECT_EQ(shown.cells[platform::cell_index(at.row, at.column)].character, ' ')
            << "blank after the line, " << i;
    }
    // The expected place follows the same wrapping as the text: index 3 is row 5, column 33, and
    // index 255 is row 8, column 45.
    const Place expected = place_of(first + edit_case.cursor);
    EXPECT_EQ(shown.row, expected.row);
    EXPECT_EQ(shown.column, expected.column);
    // Enter puts the output back where the cursor stood.
    EXPECT_EQ(fakes.where().row, expected.row);
    EXPECT_EQ(fakes.where().column, expected.column);
}

// Combine pairs the cases with the two paces, and the name function makes names such as
// typing_slow and typing_pasted. The suffix is needed to keep the two runs of a case apart.
INSTANTIATE_TEST_SUITE_P(Scripts, EditKeys, testing::Combine(testing::ValuesIn(edit_cases()),
                                                             testing::Values(Pace::slow, Pace::pasted)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Pace::slow ? "_slow" : "_pasted");
                         });

// ---- Groups of typed-ahead characters --------------------------------------

TEST(TypedAhead, GroupThatDoesNotFitIsRefusedWholeWithOneBell) {
    ConsoleFakes fakes;
    fakes.keyboard.type(std::string(250, 'a'));
    // Without this pause the groups would mix: 250 is 15 * 16 + 10, so ten of the 'a's would share
    // a group with the first six letters that follow.
    fakes.keyboard.pause();
    fakes.keyboard.type("bcdefghijklmnopq");  // 16 keys, one group
    fakes.keyboard.pause();
    fakes.keyboard.type("\r");
    // Five more characters would fit behind the 250, but a group is not split: 250 + 16 is over
    // 255, so none of the 16 is taken.
    EXPECT_EQ(editor_of(fakes).edit_line(), std::string(250, 'a'));
    EXPECT_EQ(fakes.display.bells, 1);
}

// From a stream the characters wait for a full group: of 17 pasted, 16 are
// shown at the wait that follows, and the 17th only with the command after
// it. At the terminal every character is shown before the wait.
TEST(TypedAhead, AtMostSixteenHeldBeforeTheyArePut) {
    for (const bool stdin_is_console : {false, true}) {
        ConsoleFakes fakes(stdin_is_console, true);
        fakes.console.clear_screen();
        // Seventeen is one full group and one character over, the smallest count that shows the
        // difference between the two kinds of input.
        const Edited edited = edit_keys(fakes, script({std::string(17, 'a')}), Pace::pasted);
        EXPECT_EQ(edited.text, std::string(17, 'a'));
        ASSERT_EQ(edited.after.size(), 1U);
        EXPECT_EQ(trimmed_row(edited.after[0], 1), std::string(stdin_is_console ? 17 : 16, 'a'))
            << (stdin_is_console ? "all shown" : "one group put and shown");
        // Read after edit_line has returned, so it includes what the Enter key brought to the
        // screen.
        EXPECT_EQ(fakes.row_text_trimmed(1), std::string(17, 'a')) << "the last one put with Enter";
    }
}

TEST(TypedAhead, CommandPutsHeldCharactersFirst) {
    ConsoleFakes fakes;
    fakes.keyboard.type("abc");
    fakes.keyboard.press(KeyName::left);
    fakes.keyboard.type("X\r");
    // Left has to find "abc" already in the line: it then steps back onto 'c' and X replaces it.
    // If Left ran while the letters were still held it would act on an empty line, and the result
    // would be "abcX".
    EXPECT_EQ(editor_of(fakes).edit_line(), "abX");
}

// Characters already waiting are taken in blocks (read_characters); that
// must do what reading them key by key does, in every mode and for any
// keys: the same text, screen, cursor, bells, output and presents.
TEST(TypedAhead, CharactersTakenInBlocksActAsKeyByKey) {
    struct Outcome {
        std::string text;
        std::string output;
        std::vector<std::string> rows;
        int row = 0;
        int column = 0;
        int bells = 0;
        int presents = 0;
        // The defaulted comparison covers every member, so a field added to this struct is
        // compared without further change, provided run() fills it.
        bool operator==(const Outcome&) const = default;
    };
    // Each call makes fresh fakes, so the two runs that are compared share nothing but the keys.
    // The keys must end with Enter, as input that runs out ends the edit with an error instead of
    // a line.
    const auto run = [](const std::vector<Key>& keys, bool stdin_is_console, bool stdout_is_console, bool blocks) {
        ConsoleFakes fakes(stdin_is_console, stdout_is_console);
        fakes.keyboard.blocks = blocks;
        fakes.keyboard.keys.assign(keys.begin(), keys.end());
        Outcome outcome;
        outcome.text = editor_of(fakes).edit_line();
        outcome.output = fakes.output_bytes();
        for (int row = 1; row <= 25; ++row) {
            outcome.rows.push_back(fakes.row_text(row));
        }
        outcome.row = fakes.where().row;
        outcome.column = fakes.where().column;
        outcome.bells = fakes.display.bells;
        outcome.presents = fakes.display.presents;
        return outcome;
    };
    // Characters of every kind (no Ctrl+C, which ends the program), some
    // keys without a character, and Enter at the end.
    const std::vector<Key> named = {key_left, key_right, key_home, key_end, key_insert, key_delete, key_word_left,
                                    Key{KeyName::up}};
    // A fixed seed, and plain remainders in place of the library's distributions, whose results
    // may differ between implementations. The engine's sequence is set by the standard, so a
    // sample number from a failure message names the same keys on the next run.
    std::mt19937 random(16);
    for (const bool stdin_is_console : {true, false}) {
        for (const bool stdout_is_console : {true, false}) {
            for (int sample = 0; sample < 400; ++sample) {
                std::vector<Key> keys;
                // From 0 to 69 keys before Enter, so there are empty lines, lines shorter than a
                // group of 16 and lines of several groups.
                const int count = static_cast<int>(random() % 70);
                for (int i = 0; i < count; ++i) {
                    // On average one key in ten has only a name, one is a control code, and eight
                    // are characters from 32 to 255. The long stretches of characters are what can
                    // be taken in blocks.
                    const unsigned kind = random() % 10;
                    if (kind == 0) {
                        keys.push_back(named[random() % named.size()]);
                    } else if (kind == 1) {
                        auto control = static_cast<std::uint8_t>(1 + random() % 31);
                        // Code 3 would end the run with ProgramStop, and code 13 would finish the
                        // line with the rest of the keys unread. Both are turned into Backspace.
                        keys.push_back(code(control == 3 || control == 13 ? 8 : control));
                    } else {
                        keys.push_back(code(static_cast<int>(32 + random() % 224)));
                    }
                }
                keys.push_back(key_enter);
                // Four mode pairs of 400 samples each, with two runs per sample. The outcome is
                // compared as a whole, so the message gives the sample and the modes needed to
                // find the keys again.
                EXPECT_TRUE(run(keys, stdin_is_console, stdout_is_console, true) ==
                            run(keys, stdin_is_console, stdout_is_console, false))
                    << "sample " << sample << ", modes " << stdin_is_console << stdout_is_console;
            }
        }
    }
}

// ---- The screen: wrapping, scrolling, the pending position -----------------

TEST(EditScreen, EscapeBlanksTheLineAndReturnsToItsStart) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(7, 10);
    // The two Lefts put the cursor in the middle of "hello", so Escape has to blank the cells on
    // both sides of it, not just those behind or ahead.
    const Edited edited = edit_keys(fakes, script({"hello", key_left, key_left, key_escape}), Pace::slow);
    EXPECT_EQ(trimmed_row(edited.after[0], 7), "");
    EXPECT_EQ(edited.after[0].row, 7);
    EXPECT_EQ(edited.after[0].column, 10);
}

// A line typed from row 24, column 70 wraps, scrolling rows 1 to 24 up; Home
// and End then move across the two rows it covers.
TEST(EditScreen, HomeAndEndAcrossAWrappedScrolledLine) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    // The marker on row 24 shows how often the screen scrolled: it is on row 23 after one scroll
    // and would be on row 22 after two.
    fakes.console.move_cursor(24, 1);
    fakes.console.print_text("marker");
    fakes.console.move_cursor(24, 70);
    const std::string typed = "abcdefghijklmnopqrst";  // 20: 11 on the first row, 9 on the next
    // Five pieces give five looks at the screen: after typing, after Home, after inserting "XY",
    // after End, and after deleting the two letters again.
    const Edited edited = edit(
        fakes, {script({typed}), {key_home}, script({key_insert, "XY"}), {key_end}, {key_home, key_delete, key_delete}},
        Pace::slow);
    ASSERT_EQ(edited.after.size(), 5U);
    // "marker" takes 6 columns and 63 blanks follow, so the typed line starts in column 70 and has
    // 11 cells on this row.
    EXPECT_EQ(trimmed_row(edited.after[0], 23), "marker" + std::string(63, ' ') + "abcdefghijk");
    EXPECT_EQ(trimmed_row(edited.after[0], 24), "lmnopqrst");
    EXPECT_EQ(edited.after[0].row, 24);
    EXPECT_EQ(edited.after[0].column, 10);

    // Home goes to row 23, not to row 24 where typing began: the remembered start of the line has
    // to move up when the screen scrolls.
    EXPECT_EQ(edited.after[1].row, 23);
    EXPECT_EQ(edited.after[1].column, 70);

    EXPECT_EQ(edited.after[2].row_text(23).substr(69), "XYabcdefghi");
    EXPECT_EQ(trimmed_row(edited.after[2], 24), "jklmnopqrst");
    EXPECT_EQ(edited.after[2].row, 23);
    EXPECT_EQ(edited.after[2].column, 72);

    EXPECT_EQ(edited.after[3].row, 24);
    // End is index 22: 11 characters stand on row 24, and the cursor is behind them in column 12.
    EXPECT_EQ(edited.after[3].column, 12);
    EXPECT_EQ(trimmed_row(edited.after[3], 22), "") << "nothing scrolled again";

    // Taking out the two letters pulls 'j' and 'k' back across the row end, and the cells they
    // leave on row 24 have to be blanked.
    EXPECT_EQ(edited.after[4].row_text(23).substr(69), "abcdefghijk");
    EXPECT_EQ(trimmed_row(edited.after[4], 24), "lmnopqrst");
}

TEST(EditScreen, PromptEndingInColumn80OpensTheNextRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(10, 1);
    fakes.console.put_chars(std::string(80, 'p'));
    // A full row leaves the cursor pending at column 81 and does not open the next row. That
    // pending position is what the editor has to resolve when it starts.
    EXPECT_EQ(fakes.where().column, 81);
    // The empty first piece gives a look before any key is read, so it is the start of the edit
    // that moves to row 11, not the first character.
    const Edited edited = edit(fakes, {{}, script({"ab"})}, Pace::slow);
    EXPECT_EQ(edited.after[0].row, 11);
    EXPECT_EQ(edited.after[0].column, 1);
    EXPECT_EQ(trimmed_row(edited.after[1], 11), "ab");
    EXPECT_EQ(edited.after[1].row_text(10), std::string(80, 'p'));
}

TEST(EditScreen, PromptEndingInColumn80OnRow24ScrollsBeforeTheFirstKey) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(24, 1);
    fakes.console.put_chars(std::string(80, 'p'));
    // No keys but Enter: the one recorded wait shows the screen as the editor set it up. The full
    // row 24 has moved to row 23 and the cursor is on the cleared row 24.
    const Edited edited = edit_keys(fakes, {}, Pace::slow);
    EXPECT_EQ(edited.after[0].row_text(23), std::string(80, 'p'));
    EXPECT_EQ(trimmed_row(edited.after[0], 24), "");
    EXPECT_EQ(edited.after[0].row, 24);
    EXPECT_EQ(edited.after[0].column, 1);
}

// From row 25, column 55 the 26th character lands in column 80 and the next
// row opens at once: rows 1 to 24 scroll and typing goes on at row 24.
TEST(EditScreen, LineTypedFromRow25Column55) {
    for (Pace pace : {Pace::slow, Pace::pasted}) {
        ConsoleFakes fakes;
        fakes.console.clear_screen();
        fakes.console.move_cursor(24, 1);
        fakes.console.print_text("row 24");
        fakes.console.move_cursor(25, 55);
        // The 25 letters fill columns 55 to 79 and leave the cursor in column 80. The 'z' is the
        // 26th character and fills that column, and the 'y' is the first on the new row.
        const Edited edited = edit(fakes, {script({std::string(25, 'a')}), script({"z"}), script({"y"})}, pace);
        ASSERT_EQ(edited.after.size(), 3U);
        EXPECT_EQ(edited.after[0].row, 25);
        EXPECT_EQ(edited.after[0].column, 80);
        EXPECT_EQ(trimmed_row(edited.after[0], 24), "row 24");

        // Row 25 does not scroll with the rows above it, so the first 26 characters stay there
        // while the line goes on at row 24, above its own beginning.
        EXPECT_EQ(edited.after[1].row_text(25).substr(54), std::string(25, 'a') + "z");
        EXPECT_EQ(trimmed_row(edited.after[1], 23), "row 24") << "rows 1 to 24 scrolled";
        EXPECT_EQ(edited.after[1].row, 24);
        EXPECT_EQ(edited.after[1].column, 1);

        EXPECT_EQ(trimmed_row(edited.after[2], 24), "y");
        EXPECT_EQ(edited.after[2].column, 2);
    }
}

// Redraws that leave the screen cursor on a full row (column 81) step back
// onto column 80.
TEST(EditScreen, LineEndingInColumn80) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(6, 71);
    // The nine digits take columns 71 to 79. Left steps onto '8' and the inserted X pushes it into
    // column 80, so the redraw ends on a full row while the cursor belongs at index 9, in column
    // 80.
    const Edited edited =
        edit(fakes, {script({"012345678", key_left, key_insert, "X"}), {key_end}, {key_backspace}}, Pace::slow);
    ASSERT_EQ(edited.after.size(), 3U);
    EXPECT_EQ(edited.after[0].row_text(6).substr(70), "01234567X8");
    EXPECT_EQ(edited.after[0].row, 6);
    EXPECT_EQ(edited.after[0].column, 80);

    EXPECT_EQ(edited.after[1].row, 7) << "the end of the line opens row 7";
    EXPECT_EQ(edited.after[1].column, 1);

    // Backspace from row 7 has to return to row 6: it deletes the '8', blanks column 80 and leaves
    // the cursor there.
    EXPECT_EQ(edited.after[2].row_text(6).substr(70), "01234567X ");
    EXPECT_EQ(edited.after[2].row, 6);
    EXPECT_EQ(edited.after[2].column, 80);
}

TEST(EditScreen, RightMovesIntoTheNextRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(3, 78);
    // From column 78, "abc" fills the row and "de" goes to row 4. Home and two Rights reach index
    // 2, in column 80, so the next Right and Left cross the row end in both directions.
    const Edited edited =
        edit(fakes, {script({"abcde", key_home, key_right, key_right}), {key_right}, {key_left}}, Pace::slow);
    ASSERT_EQ(edited.after.size(), 3U);
    EXPECT_EQ(edited.after[0].row, 3);
    EXPECT_EQ(edited.after[0].column, 80);
    EXPECT_EQ(edited.after[1].row, 4);
    EXPECT_EQ(edited.after[1].column, 1);
    EXPECT_EQ(trimmed_row(edited.after[1], 4), "de");
    EXPECT_EQ(edited.after[2].row, 3);
    EXPECT_EQ(edited.after[2].column, 80);
}

TEST(EditScreen, CtrlTShowsAndBlanksTheKeyLine) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(25, 20);
    // The line is typed on row 25 itself, the row the key line uses, so showing and blanking it
    // both write over the typed characters.
    const Edited edited = edit(fakes, {script({"ab", key_insert, code(20)}), {code(20)}}, Pace::slow);
    ASSERT_EQ(edited.after.size(), 2U);
    // Entries stand 8 columns apart: 1, 2 and 3 start in columns 1, 9 and 17, and 10 starts in
    // column 73.
    EXPECT_EQ(edited.after[0].row_text(25).substr(0, 18), "1       2       3 ");
    EXPECT_EQ(edited.after[0].row_text(25).substr(72), "10      ");
    EXPECT_EQ(edited.after[0].cursor_shape, platform::CursorShape::half_block) << "insert mode kept";
    EXPECT_EQ(edited.after[0].row, 25);
    EXPECT_EQ(edited.after[0].column, 22);

    EXPECT_EQ(edited.after[1].row_text(25), std::string(80, ' '));
    EXPECT_EQ(edited.after[1].column, 22);
    // Blanking the row wiped "ab" from the screen, but the text is kept apart from the cells and
    // comes back whole.
    EXPECT_EQ(edited.text, "ab");
}

// ---- line_to_field -----------------------------------------------------------

struct FieldCase {
    const char* typed;
    // No value means that the line is refused, which is not the same as an empty field: "" and a
    // line of blanks are accepted and give "".
    std::optional<std::string> field;
};

class LineToField : public testing::TestWithParam<FieldCase> {};

TEST_P(LineToField, Outcome) {
    EXPECT_EQ(console::line_to_field(GetParam().typed), GetParam().field) << "line: " << GetParam().typed;
}

// Outside quotes, spaces at both ends are dropped and a comma refuses the line. An opening quote
// keeps commas and spaces up to the closing one, which may be left out; after it only blanks may
// follow, so "ab" x in such quotes is refused. A quote that is not the first character is an
// ordinary one.
INSTANTIATE_TEST_SUITE_P(Examples, LineToField,
                         testing::Values(FieldCase{"  m  ", "m"}, FieldCase{"1,5", std::nullopt},
                                         FieldCase{"\"1,5\"", "1,5"}, FieldCase{"\"ab\"   ", "ab"},
                                         FieldCase{"\"ab\" x", std::nullopt}, FieldCase{"\"ab", "ab"},
                                         FieldCase{"a\"b", "a\"b"}, FieldCase{",", std::nullopt},
                                         FieldCase{"", ""}, FieldCase{"    ", ""}, FieldCase{" m", "m"},
                                         FieldCase{"\" a b \"", " a b "}, FieldCase{"\"ab\",", std::nullopt},
                                         FieldCase{"a b  ", "a b"}, FieldCase{"1,", std::nullopt},
                                         FieldCase{"\"\"", ""}, FieldCase{"x\x01\xff", "x\x01\xff"}));

// The spaces the line source already passed over are not looked at again,
// and what follows them reads as it would without the count.
struct KnownSpacesCase {
    const char* typed;
    // The count may be smaller than the number of leading spaces, as in the case with three spaces
    // and a count of 1, but it must not go past them: that many characters are skipped unseen.
    std::size_t known_spaces;
    std::optional<std::string> field;
};

class LineToFieldAfterKnownSpaces : public testing::TestWithParam<KnownSpacesCase> {};

TEST_P(LineToFieldAfterKnownSpaces, Outcome) {
    const KnownSpacesCase& c = GetParam();
    EXPECT_EQ(console::line_to_field(c.typed, c.known_spaces), c.field) << "line: " << c.typed;
    // The count only saves work, so leaving it out has to give the same field.
    EXPECT_EQ(console::line_to_field(c.typed), c.field) << "without the count, line: " << c.typed;
}

// The case with a tab shows that blanks left after the counted spaces are still skipped: two
// spaces are known, and the tab and the space behind it are passed over to reach 'x'.
INSTANTIATE_TEST_SUITE_P(Examples, LineToFieldAfterKnownSpaces,
                         testing::Values(KnownSpacesCase{"   m  ", 3, "m"}, KnownSpacesCase{"   m", 1, "m"},
                                         KnownSpacesCase{"    ", 4, ""}, KnownSpacesCase{"  \t x", 2, "x"},
                                         KnownSpacesCase{"  \"1,5\"", 2, "1,5"},
                                         KnownSpacesCase{"  1,5", 2, std::nullopt}, KnownSpacesCase{"m", 0, "m"}));

// ---- read_field ----------------------------------------------------------

TEST(ReadField, ReturnsTheFieldAndGoesToTheNextRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(4, 1);
    fakes.keyboard.type("  m  \r");
    EXPECT_EQ(console::read_field(fakes.console, "? "), "m");
    // The screen keeps the line as typed, with the two spaces after the prompt; only the returned
    // field is stripped.
    EXPECT_EQ(fakes.row_text_trimmed(4), "?   m");
    EXPECT_EQ(fakes.console.cursor_position().row, 5);
    EXPECT_EQ(fakes.console.cursor_position().column, 1);
}

TEST(ReadField, EnterOnAnEmptyLine) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(9, 30);
    fakes.keyboard.type("\r");
    // An empty line is a valid answer and returns "", with no redo step.
    EXPECT_EQ(console::read_field(fakes.console, ""), "");
    EXPECT_EQ(fakes.console.cursor_position().row, 10);
    EXPECT_EQ(fakes.console.cursor_position().column, 1);
}

TEST(ReadField, EmptyPromptStartsAtTheCursor) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(19, 41);
    fakes.keyboard.type("2\r");
    EXPECT_EQ(console::read_field(fakes.console, ""), "2");
    // With an empty prompt nothing is put before the line, not even a blank that moves it: the
    // digit stands exactly at the cursor's old place.
    EXPECT_EQ(fakes.cell_at(19, 40).character, ' ');
    EXPECT_EQ(fakes.cell_at(19, 41).character, '2');
}

TEST(ReadField, PromptWrapsWithoutMovingToTheNextRowFirst) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(2, 75);
    fakes.keyboard.type("\r");
    (void)console::read_field(fakes.console, "0123456789");
    // Six of the ten characters fit in columns 75 to 80, and the other four go on in row 3. The
    // prompt is not first moved to a fresh row because it is too long for this one.
    EXPECT_EQ(fakes.row_text(2).substr(74), "012345");
    EXPECT_EQ(fakes.row_text_trimmed(3), "6789");
}

// A prompt's codes go through put_char like any output: a tab moves to the
// next stop, a bell rings, a code 28 moves the cursor; codes that do not act
// are glyphs. Short prompts and long ones (looked at 16 codes a step) alike.
TEST(ReadField, PromptCodesThatActStillAct) {
    // With 20 characters in front, the codes that act come after the first step of 16, so both the
    // short and the long way through the prompt are tried.
    for (const std::string& lead : {std::string(), std::string(20, 'p')}) {
        const std::string prompt = lead + "a\tb\a\x1C\x01";
        ConsoleFakes fakes;
        fakes.console.clear_screen();
        fakes.console.move_cursor(3, 1);
        fakes.keyboard.type("x\r");
        EXPECT_EQ(console::read_field(fakes.console, prompt), "x");
        // The tab fills up to a multiple of 8 columns. Without a lead, 'a' is followed by 7
        // blanks; after a lead of 20 it is the 21st character and 3 blanks reach 24. The bell
        // takes no cell, code 28 leaves the one blank after 'b', and code 1 is put as a glyph.
        EXPECT_EQ(fakes.row_text_trimmed(3), lead + "a" + std::string(7 - lead.size() % 8, ' ') + "b \x01x");
        EXPECT_EQ(fakes.display.bells, 1);

        ConsoleFakes stream(false, false);
        stream.keyboard.type("x\r");
        EXPECT_EQ(console::read_field(stream.console, prompt), "x");
        // A stream gets the prompt's bytes unchanged, tab and code 28 included, since moving the
        // cursor has no meaning there. The line end is CR LF.
        EXPECT_EQ(stream.output_bytes(), prompt + "x\r\n");
    }
}

TEST(ReadField, RedoFromStart) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(5, 1);
    // The first line is refused for its comma outside quotes, and the second answers the repeated
    // prompt.
    fakes.keyboard.type("1,5\r7\r");
    EXPECT_EQ(console::read_field(fakes.console, "? "), "7");
    EXPECT_EQ(fakes.row_text_trimmed(5), "? 1,5");
    // The blank row comes from two line ends: the one for Enter and one more before the message.
    EXPECT_EQ(fakes.row_text_trimmed(6), "");
    EXPECT_EQ(fakes.row_text_trimmed(7), "Redo from start");
    EXPECT_EQ(fakes.row_text_trimmed(8), "? 7");
    EXPECT_EQ(fakes.console.cursor_position().row, 9);
}

TEST(ReadField, RedoAtTheBottomScrolls) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(24, 1);
    // Refused because 'b' follows the closing quote. The second Enter then answers with an empty
    // line.
    fakes.keyboard.type("\"a\"b\r\r");
    EXPECT_EQ(console::read_field(fakes.console, "x"), "");
    // Four line ends each scroll the screen by one row: Enter, the blank row, the message and the
    // last Enter. The first line therefore goes from row 24 to row 20.
    EXPECT_EQ(fakes.row_text_trimmed(20), "x\"a\"b");
    EXPECT_EQ(fakes.row_text_trimmed(21), "");
    EXPECT_EQ(fakes.row_text_trimmed(22), "Redo from start");
    EXPECT_EQ(fakes.row_text_trimmed(23), "x");
    EXPECT_EQ(fakes.row_text_trimmed(24), "");
    EXPECT_EQ(fakes.console.cursor_position().row, 24);
}

// Enter with the cursor moved back onto the first of two rows: the line
// end starts from where the cursor stood.
TEST(ReadField, EnterInsideAWrappedLineGoesOnBelowTheCursorRow) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(10, 1);
    fakes.keyboard.type(std::string(100, 'q'));
    fakes.keyboard.press(KeyName::home);
    fakes.keyboard.type("\r");
    // Enter takes the whole line, not just the part up to the cursor, which stands at index 0
    // here.
    EXPECT_EQ(console::read_field(fakes.console, ""), std::string(100, 'q'));
    EXPECT_EQ(fakes.console.cursor_position().row, 11);
    EXPECT_EQ(fakes.console.cursor_position().column, 1);
    // The next row is the second row of the typed line itself, and the line end does not clear it:
    // its 20 characters stay under the new cursor position.
    EXPECT_EQ(fakes.row_text_trimmed(11), std::string(20, 'q'));
}

TEST(ReadField, KeysTypedAheadAreReadInOrder) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.keyboard.type("a\rb\r");
    fakes.keyboard.type("\x03");
    EXPECT_EQ(console::read_field(fakes.console, ""), "a");
    EXPECT_EQ(console::read_field(fakes.console, ""), "b");
    // Reading must stop at Enter even when more keys are waiting; a call that took keys beyond it
    // would lose the next answer or break too early.
    EXPECT_EQ(fakes.keyboard.keys.size(), 1U) << "the Ctrl+C waits for the next call";
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::ProgramStop);
}

TEST(ReadField, CtrlCFinishesTheLineAndBreaks) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(3, 1);
    // The prompt is empty here, so the "? " is typed text and part of the line.
    fakes.keyboard.type("? 12");
    fakes.keyboard.press(KeyName::left);
    fakes.keyboard.press(KeyName::left);
    fakes.keyboard.type("\x03zz\r");
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::ProgramStop);
    // The cursor stood on the '1' when the break came. It is moved to the end of the line first;
    // otherwise the message would overwrite "12".
    EXPECT_EQ(fakes.row_text_trimmed(3), "? 12*Break*");
    // The keys typed after Ctrl+C are thrown away, so they cannot answer a later wait for a key.
    EXPECT_TRUE(fakes.keyboard.keys.empty());
    EXPECT_GE(fakes.keyboard.discards, 1);
}

TEST(ReadField, CtrlBreakBreaks) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.console.move_cursor(3, 1);
    fakes.keyboard.type("ab");
    fakes.keyboard.press(KeyName::home);
    // Ctrl+Break comes as a named key and not as code 3, so it takes its own way into the same
    // ending.
    fakes.keyboard.press(KeyName::ctrl_break);
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::ProgramStop);
    EXPECT_EQ(fakes.row_text_trimmed(3), "ab*Break*");
}

TEST(ReadField, EndOfInputRaisesError62) {
    for (bool stdin_is_console : {true, false}) {
        ConsoleFakes fakes(stdin_is_console, true);
        fakes.console.clear_screen();
        fakes.console.move_cursor(3, 1);
        // The queue ends without Enter. The 'x' overwrites the 'a' after Home, so the line is
        // "xbc" with the cursor inside it when the input runs out.
        fakes.keyboard.type("abc");
        fakes.keyboard.press(KeyName::home);
        fakes.keyboard.type("x");
        try {
            (void)console::read_field(fakes.console, "? ");
            FAIL() << "read_field returned";
        } catch (const console::RunTimeError& error) {
            // The number is checked by hand because EXPECT_THROW only looks at the type.
            EXPECT_EQ(error.number, 62);
        }
        EXPECT_EQ(fakes.row_text_trimmed(3), "? xbc");
        // Two characters of prompt and three of text fill columns 1 to 5.
        EXPECT_EQ(fakes.console.cursor_position().column, 6) << "moved to the end of the line";
    }
}

TEST(ReadField, CursorShownOnlyWhileWaiting) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.keyboard.slow_typist = true;
    fakes.keyboard.type("a");
    fakes.keyboard.press(KeyName::insert);
    // No Enter is queued, so the call ends with the end-of-input error after the wait that follows
    // Insert.
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::RunTimeError);
    // The last wait, after Insert, showed the insert-mode shape.
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, platform::CursorShape::half_block);
    // The cursor is hidden again even though the call was left by an exception.
    EXPECT_EQ(testing_support::model_of(fakes.console).cursor_shape, platform::CursorShape::hidden);
    // One present for each wait: before 'a', before Insert, and before the end of input.
    EXPECT_EQ(fakes.display.presents, 3);
}

TEST(ReadField, OverwriteModeShowsTheUnderline) {
    ConsoleFakes fakes;
    fakes.console.clear_screen();
    fakes.keyboard.slow_typist = true;
    fakes.keyboard.press(KeyName::insert);
    // Left switches insert mode off, so the last frame has to be back at the underline.
    fakes.keyboard.press(KeyName::left);
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::RunTimeError);
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, platform::CursorShape::underline);
}

TEST(ReadField, SlowTypingIsPutKeyByKeyAndPastingInGroups) {
    {
        ConsoleFakes fakes;
        fakes.keyboard.watching_screen = true;
        fakes.keyboard.slow_typist = true;
        fakes.keyboard.type(std::string(40, 'k') + "\r");
        EXPECT_EQ(console::read_field(fakes.console, ""), std::string(40, 'k'));
        // One more look after the call counts what changed since the last key was read.
        fakes.keyboard.look_at_screen();
        EXPECT_EQ(fakes.keyboard.screen_changes, 40);
        // Forty letters and Enter are each read after a wait of their own.
        EXPECT_EQ(fakes.display.presents, 41);
    }
    {
        ConsoleFakes fakes;
        fakes.keyboard.watching_screen = true;
        fakes.keyboard.type(std::string(40, 'k') + "\r");
        EXPECT_EQ(console::read_field(fakes.console, ""), std::string(40, 'k'));
        fakes.keyboard.look_at_screen();
        // The 40 characters go out as groups of 16, 16 and 8.
        EXPECT_EQ(fakes.keyboard.screen_changes, 3);
        EXPECT_EQ(fakes.display.presents, 0) << "no wait while keys are waiting";
    }
}

// ---- Standard input and output that are not the console ---------------

TEST(StreamInput, TypedAheadWaitsForAFullGroupOrACommand) {
    ConsoleFakes fakes(false, true);
    fakes.keyboard.watching_screen = true;
    fakes.keyboard.slow_typist = true;
    fakes.keyboard.type(std::string(20, 'k') + "\r");
    EXPECT_EQ(console::read_field(fakes.console, ""), std::string(20, 'k'));
    fakes.keyboard.look_at_screen();
    // Even slow typing is held when the input is a stream: 16 characters are put as a full group,
    // and the other 4 only when Enter comes.
    EXPECT_EQ(fakes.keyboard.screen_changes, 2);
}

// The stream keyboard turns a lone line feed into 13 and passes the line
// feed of CR LF as 10, which does nothing in the editor: one line each.
TEST(StreamInput, LineFeedAfterCarriageReturnDoesNothing) {
    ConsoleFakes fakes(false, false);
    fakes.keyboard.type("a\r\nb\r\n");
    // The first line feed is still queued when this call returns. The next call reads it before
    // 'b' and ignores it.
    EXPECT_EQ(console::read_field(fakes.console, ""), "a");
    EXPECT_EQ(console::read_field(fakes.console, ""), "b");
    // Only the last line feed is left. It must not count as an empty line, so the call runs into
    // the end of input, and it adds nothing to the output checked below.
    EXPECT_THROW((void)console::read_field(fakes.console, ""), console::RunTimeError);
    EXPECT_EQ(fakes.output_bytes(), "a\r\nb\r\n");
}

TEST(StreamInput, LineFeedDoesNotFinish) {
    for (bool stdin_is_console : {true, false}) {
        ConsoleFakes fakes(stdin_is_console, true);
        // The line feed here stands in the middle of a line, where it neither ends the line nor
        // adds a character.
        fakes.keyboard.type("1\n2\r");
        EXPECT_EQ(console::read_field(fakes.console, ""), "12");
    }
}

TEST(StreamInput, ByteZeroOnlyRingsTheBell) {
    ConsoleFakes fakes(false, false);
    fakes.keyboard.keys.push_back(platform::character_key(0));
    fakes.keyboard.press(KeyName::other);  // what the stream keyboard makes of a byte 0
    fakes.keyboard.type("5\r");
    EXPECT_EQ(console::read_field(fakes.console, "? "), "5");
    // The two bells reach the stream as bytes in their place before the '5', and neither key
    // leaves a character in the field.
    EXPECT_EQ(fakes.output_bytes(), "? \a\a5\r\n");
}

struct CombinationCase {
    const char* name;
    bool stdin_is_console;
    bool stdout_is_console;
    std::string stream;   // what reaches standard output
    std::string row_4;    // the screen row the line is typed on
    int row_after_enter;  // the screen cursor's row after Enter
};

class Combinations : public testing::TestWithParam<CombinationCase> {};

// The prompt, "1,5" (refused), then "12" typed with the cursor moved back
// before Enter.
TEST_P(Combinations, WhereEachWriteGoes) {
    const CombinationCase& c = GetParam();
    ConsoleFakes fakes(c.stdin_is_console, c.stdout_is_console);
    fakes.keyboard.slow_typist = true;
    fakes.console.clear_screen();
    fakes.console.move_cursor(4, 1);
    fakes.keyboard.type("1,5\r12");
    fakes.keyboard.press(KeyName::left);
    fakes.keyboard.type("\r");
    EXPECT_EQ(console::read_field(fakes.console, "? "), "12");
    // Every output chosen is brought up to date before a wait for a key:
    // the stream has had bytes before the console is asked for the rest.
    const int writes_before_the_end = fakes.output.writes;
    EXPECT_EQ(fakes.output_bytes(), c.stream);
    EXPECT_EQ(fakes.row_text_trimmed(4), c.row_4);
    // When the screen is in use the line on row 4 is followed by a blank row, the message on row 6
    // and the second prompt on row 7, which leaves the cursor on row 8. With neither side a
    // console the cursor stays on row 4.
    EXPECT_EQ(fakes.console.cursor_position().row, c.row_after_enter);
    EXPECT_EQ(fakes.console.cursor_position().column, 1);
    if (!c.stdout_is_console) {
        EXPECT_GE(writes_before_the_end, 1);
    }
    if (c.stdin_is_console || c.stdout_is_console) {
        EXPECT_GE(fakes.display.presents, 1);
    }
}

// In the redirected outputs each line appears once and finished: the Left before Enter leaves no
// trace in "? 12". The console's own output, in contrast, adds nothing to the stream.
INSTANTIATE_TEST_SUITE_P(
    StdinStdout, Combinations,
    testing::Values(CombinationCase{"console_console", true, true, "", "? 1,5", 8},
                    // The screen as on the terminal, and standard output as in batch.
                    CombinationCase{"console_redirected", true, false, "? 1,5\r\n\r\nRedo from start\r\n? 12\r\n",
                                    "? 1,5", 8},
                    CombinationCase{"stream_console", false, true, "", "? 1,5", 8},
                    CombinationCase{"stream_redirected", false, false,
                                    "? 1,5\r\n\r\nRedo from start\r\n? 12\r\n", "", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output redirected from the terminal: the whole screen is shown
// as it is on the terminal alone.
TEST(RedirectedOutput, TheScreenIsShownWhileStdinIsTheConsole) {
    ConsoleFakes both(true, false);
    ConsoleFakes terminal(true, true);
    // Pointers, so that both fakes get the same keys without being copied.
    for (ConsoleFakes* fakes : {&both, &terminal}) {
        fakes->console.clear_screen();
        fakes->console.move_cursor(4, 1);
        fakes->keyboard.type("1,5\r12");
        fakes->keyboard.press(KeyName::left);
        fakes->keyboard.type("\r");
        (void)console::read_field(fakes->console, "? ");
    }
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(both.row_text(row), terminal.row_text(row)) << "row " << row;
    }
    // Two blank screens would also be equal row by row; this makes sure that something was shown.
    EXPECT_EQ(both.row_text_trimmed(7), "? 12");
}

TEST(RedirectedOutput, BreakWritesAfterThePrompt) {
    ConsoleFakes fakes(false, false);
    fakes.keyboard.type("ab\x03");
    EXPECT_THROW((void)console::read_field(fakes.console, "? "), console::ProgramStop);
    // The typed "ab" is absent: a line is written to the stream only when it is finished, and a
    // break comes before that.
    EXPECT_EQ(fakes.output_bytes(), "? *Break*");
}

TEST(RedirectedOutput, NothingShownWhenNeitherIsTheConsole) {
    ConsoleFakes fakes(false, false);
    fakes.console.clear_screen();
    // A copy of the cells, taken after clearing, so that any cell written during the edit shows up
    // in the comparison below.
    const platform::CellGrid before = testing_support::model_of(fakes.console).cells;
    fakes.keyboard.slow_typist = true;
    fakes.keyboard.type("abc");
    fakes.keyboard.press(KeyName::home);
    fakes.keyboard.press(KeyName::insert);
    fakes.keyboard.type("xy\r");
    EXPECT_EQ(console::read_field(fakes.console, ""), "xyabc");
    EXPECT_EQ(testing_support::model_of(fakes.console).cells, before);
    EXPECT_EQ(fakes.display.last_frame.cursor_shape, platform::CursorShape::hidden);
    // The stream gets the edited result and not the keys in the order they came, which would have
    // begun with "abc".
    EXPECT_EQ(fakes.output_bytes(), "xyabc\r\n");
}

// ---- The real program under a pseudo-terminal ------------------------------

namespace keys = testing_support::keys;
using testing_support::PtyRunner;

TEST(EditorOnTerminal, TitleScreenWaitAcceptsAnEditedLine) {
    PtyRunner run;
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send("abd");
    run.send(keys::left);
    run.send(keys::backspace);
    run.send(keys::insert);
    run.send("x");
    // Left steps onto 'd', Backspace removes the 'b' and the inserted 'x' lands between the rest.
    // Waiting for the row shows that the edit is complete before Enter is sent.
    ASSERT_TRUE(run.wait_for_row(25, "axd")) << run.screen_dump();
    run.send(keys::enter);
    // The next screen has to be up before its answer is sent, so that the keys go to the right
    // question.
    ASSERT_TRUE(run.wait_for_row(19, "Selection is")) << run.screen_dump();
    run.send("5\r");
    EXPECT_EQ(run.wait_exit(), testing_support::exited_with(0));
}

TEST(EditorOnTerminal, CommaLineBringsRedoFromStart) {
    PtyRunner run;
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send("1,5\r");
    ASSERT_TRUE(run.wait_for_text("Redo from start")) << run.screen_dump();
    // After the redo step a plain Enter is accepted as the answer.
    run.send("\r");
    ASSERT_TRUE(run.wait_for_row(19, "Selection is")) << run.screen_dump();
    run.send("5\r");
    EXPECT_EQ(run.wait_exit(), testing_support::exited_with(0));
}

TEST(EditorOnTerminal, CtrlCBreaksPausesAndGivesTheTerminalBack) {
    PtyRunner run;
    std::string why;
    ASSERT_TRUE(run.start(&why)) << why;
    ASSERT_TRUE(run.wait_for_text("Press <ENTER> to continue.")) << run.screen_dump();
    run.send("12");
    // The echo is awaited first, so that "12" is on the screen when the break message is put
    // behind it.
    ASSERT_TRUE(run.wait_for_row(25, "12")) << run.screen_dump();
    run.send(keys::ctrl_c);
    ASSERT_TRUE(run.wait_for_text("12*Break*")) << run.screen_dump();
    ASSERT_TRUE(run.wait_for_text("Hit any key to return to system")) << run.screen_dump();
    run.settle();
    // Once the output has settled the program must still be there: it holds the message on the
    // screen until a key comes.
    EXPECT_TRUE(run.running()) << "the program waits for a key";
    run.send("x");
    EXPECT_EQ(run.wait_exit(), testing_support::exited_with(0));
    // Compared after the program has ended, so a setting left changed by the break path would be
    // seen.
    EXPECT_EQ(run.settings_text(), run.settings_text_before());
}

}  // namespace
