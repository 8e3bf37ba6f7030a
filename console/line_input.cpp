#include "console/line_input.h"

#include <algorithm>
#include <new>

#include "console/run_time_errors.h"
#include "console/program.h"
#include "numbers/text_to_number.h"
#include "platform/storage_reserve.h"

namespace console {

namespace {

using platform::Key;
using platform::KeyName;

constexpr int line_limit = static_cast<int>(max_line_length);
constexpr int typed_ahead_limit = static_cast<int>(max_typed_ahead);
constexpr int tab_stop = 8;
constexpr std::uint8_t space = ' ';

constexpr std::string_view redo_message = "Redo from start";
constexpr std::string_view string_space_message = "Out of string space";

// ---- What an operation changed -------------------------------------------
// Operations change only the EditLine and say what changed; the editor
// then shows it.

enum class Show : std::uint8_t {
    nothing,
    redraw,  // the text from `from` on, by the redraw rule
    move,    // the cursor alone: back over cells, or on by writing what it passes
};

// What the change brings beyond the line itself.
enum class Then : std::uint8_t {
    nothing,
    bell,
    key_line,        // the function-key line switched on or off
    back_to_cursor,  // Enter: the output goes on from where the cursor stood
    stop,            // Ctrl+C or Ctrl+Break: the break stop
};

}  // namespace

struct EditChange {
    Show show = Show::nothing;
    int from = 0;
    Then then = Then::nothing;
};

namespace {

using Change = EditChange;

constexpr Change redraw_from(int position) { return Change{Show::redraw, position}; }
constexpr Change cursor_moved{Show::move};
constexpr Change unchanged{};
constexpr Change bell{Show::nothing, 0, Then::bell};

// ---- The operations --------------------------------------------------------

bool is_word_character(std::uint8_t code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

std::uint8_t* text_at(EditLine& line, int index) { return line.text.data() + index; }

std::uint8_t code_at(const EditLine& line, int index) { return line.text[static_cast<std::size_t>(index)]; }

// n characters at the cursor; the whole group is refused with one bell
// when the line cannot take it.
Change put_characters(EditLine& line, const std::uint8_t* characters, int count) {
    const int start = line.cursor;
    if (line.insert_mode) {
        if (line.length + count > line_limit) {
            return bell;
        }
        std::copy_backward(text_at(line, line.cursor), text_at(line, line.length), text_at(line, line.length + count));
        line.length += count;
    } else {
        const int growth = count - (line.length - line.cursor);
        if (growth > 0 && line.length + growth > line_limit) {
            return bell;
        }
        line.length = std::max(line.length, line.cursor + count);
    }
    std::copy(characters, characters + count, text_at(line, line.cursor));
    line.cursor += count;
    return redraw_from(start);
}

void remove_character(EditLine& line, int index) {
    std::copy(text_at(line, index + 1), text_at(line, line.length), text_at(line, index));
    --line.length;
}

Change delete_before_cursor(EditLine& line) {
    if (line.length == 0) {
        return unchanged;
    }
    const int removed = line.cursor > 0 ? line.cursor - 1 : 0;
    remove_character(line, removed);
    line.cursor = removed;
    return redraw_from(removed);
}

Change delete_at_cursor(EditLine& line) {
    if (line.cursor == line.length) {
        return unchanged;
    }
    remove_character(line, line.cursor);
    return redraw_from(line.cursor);
}

Change put_tab(EditLine& line) {
    constexpr std::array<std::uint8_t, tab_stop> spaces{space, space, space, space, space, space, space, space};
    return put_characters(line, spaces.data(), tab_stop - line.cursor % tab_stop);
}

Change one_left(EditLine& line) {
    if (line.cursor == 0) {
        return unchanged;
    }
    --line.cursor;
    return cursor_moved;
}

// At the end of the line exactly as if a space had been typed.
Change one_right(EditLine& line) {
    if (line.cursor == line.length) {
        return put_characters(line, &space, 1);
    }
    ++line.cursor;
    return cursor_moved;
}

Change move_to(EditLine& line, int index) {
    const int from = line.cursor;
    line.cursor = index;
    return redraw_from(from);
}

Change to_start(EditLine& line) { return move_to(line, 0); }

Change to_end(EditLine& line) { return move_to(line, line.length); }

// Over the non-word characters to the left, then over a word.
Change word_back(EditLine& line) {
    int target = line.cursor;
    while (target > 0 && !is_word_character(code_at(line, target - 1))) {
        --target;
    }
    while (target > 0 && is_word_character(code_at(line, target - 1))) {
        --target;
    }
    line.cursor = target;
    return cursor_moved;
}

// Over the rest of a word, then over the non-word characters after it.
Change word_on(EditLine& line) {
    int target = line.cursor;
    while (target < line.length && is_word_character(code_at(line, target))) {
        ++target;
    }
    while (target < line.length && !is_word_character(code_at(line, target))) {
        ++target;
    }
    line.cursor = target;
    return cursor_moved;
}

Change erase_from_cursor(EditLine& line) {
    line.length = line.cursor;
    return redraw_from(line.cursor);
}

Change erase_all(EditLine& line) {
    line.length = 0;
    line.cursor = 0;
    return redraw_from(0);
}

Change finish_at_end(EditLine& line) {
    line.finished = true;
    return move_to(line, line.length);
}

// Enter: the rest of the line is written again, but the output goes on from
// where the cursor stood.
Change finish_line(EditLine& line) {
    Change change = finish_at_end(line);
    change.then = Then::back_to_cursor;
    return change;
}

Change stop_at_end(EditLine& line) {
    Change change = finish_at_end(line);
    change.then = Then::stop;
    return change;
}

Change no_change(EditLine& /*line*/) { return unchanged; }

Change switch_key_line(EditLine& /*line*/) { return Change{Show::nothing, 0, Then::key_line}; }

Change ring(EditLine& /*line*/) { return bell; }

// ---- The commands ----------------------------------------------------------

enum class InsertEffect : std::uint8_t { kept, off, flipped };

// One editing command: what it does to insert mode before it acts, and the
// operation.
struct EditCommand {
    InsertEffect insert_effect;
    Change (*act)(EditLine&);
};

namespace command {

constexpr EditCommand finish{InsertEffect::off, finish_line};
constexpr EditCommand user_break{InsertEffect::off, stop_at_end};
constexpr EditCommand backspace{InsertEffect::kept, delete_before_cursor};
constexpr EditCommand delete_char{InsertEffect::kept, delete_at_cursor};
constexpr EditCommand tab{InsertEffect::kept, put_tab};
constexpr EditCommand insert_toggle{InsertEffect::flipped, no_change};
constexpr EditCommand left{InsertEffect::off, one_left};
constexpr EditCommand right{InsertEffect::off, one_right};
constexpr EditCommand home{InsertEffect::off, to_start};
constexpr EditCommand end{InsertEffect::off, to_end};
constexpr EditCommand word_left{InsertEffect::off, word_back};
constexpr EditCommand word_right{InsertEffect::off, word_on};
constexpr EditCommand erase_to_end{InsertEffect::off, erase_from_cursor};
constexpr EditCommand erase_line{InsertEffect::off, erase_all};
constexpr EditCommand nothing{InsertEffect::kept, no_change};
constexpr EditCommand nothing_insert_off{InsertEffect::off, no_change};
constexpr EditCommand key_line_toggle{InsertEffect::kept, switch_key_line};
constexpr EditCommand bell_only{InsertEffect::kept, ring};

// Not a command: the character joins those typed ahead (apply_key).
constexpr EditCommand ordinary{InsertEffect::kept, no_change};

}  // namespace command

// Codes 0 to 31; 32 to 255 are all ordinary characters. Code 0 only comes
// from a non-console input stream, where it sounds the bell.
constexpr std::array<const EditCommand*, 32> control_code_commands{
    &command::bell_only,           // 0
    &command::ordinary,            // 1 Ctrl+A
    &command::word_left,           // 2 Ctrl+B
    &command::user_break,          // 3 Ctrl+C
    &command::ordinary,            // 4 Ctrl+D
    &command::erase_to_end,        // 5 Ctrl+E
    &command::word_right,          // 6 Ctrl+F
    &command::bell_only,           // 7 Ctrl+G
    &command::backspace,           // 8 Backspace
    &command::tab,                 // 9 Tab
    &command::nothing_insert_off,  // 10 Ctrl+J
    &command::home,                // 11 Ctrl+K
    &command::bell_only,           // 12 Ctrl+L
    &command::finish,              // 13 Enter
    &command::end,                 // 14 Ctrl+N
    &command::ordinary,            // 15 Ctrl+O
    &command::ordinary,            // 16 Ctrl+P
    &command::ordinary,            // 17 Ctrl+Q
    &command::insert_toggle,       // 18 Ctrl+R
    &command::ordinary,            // 19 Ctrl+S
    &command::key_line_toggle,     // 20 Ctrl+T
    &command::erase_line,          // 21 Ctrl+U
    &command::ordinary,            // 22 Ctrl+V
    &command::ordinary,            // 23 Ctrl+W
    &command::ordinary,            // 24 Ctrl+X
    &command::ordinary,            // 25 Ctrl+Y
    &command::ordinary,            // 26 Ctrl+Z
    &command::erase_line,          // 27 Esc
    &command::right,               // 28 Ctrl+backslash
    &command::left,                // 29 Ctrl+]
    &command::bell_only,           // 30 Ctrl+6
    &command::bell_only,           // 31 Ctrl+minus
};

struct NamedKeyCommand {
    KeyName name;
    const EditCommand* command;
};

// Keys without a character; any key not listed only sounds the bell.
constexpr std::array named_key_commands{
    NamedKeyCommand{KeyName::left, &command::left},
    NamedKeyCommand{KeyName::right, &command::right},
    NamedKeyCommand{KeyName::home, &command::home},
    NamedKeyCommand{KeyName::end, &command::end},
    NamedKeyCommand{KeyName::insert, &command::insert_toggle},
    NamedKeyCommand{KeyName::delete_key, &command::delete_char},
    NamedKeyCommand{KeyName::ctrl_left, &command::word_left},
    NamedKeyCommand{KeyName::ctrl_right, &command::word_right},
    NamedKeyCommand{KeyName::ctrl_end, &command::erase_to_end},
    NamedKeyCommand{KeyName::ctrl_break, &command::user_break},
    NamedKeyCommand{KeyName::function, &command::nothing},
};

const EditCommand* command_for(const Key& key) {
    if (key.name == KeyName::character) {
        if (key.code >= control_code_commands.size()) {
            return &command::ordinary;
        }
        const EditCommand* command = control_code_commands[key.code];
        return command;
    }
    for (const NamedKeyCommand& entry : named_key_commands) {
        if (entry.name == key.name) {
            return entry.command;
        }
    }
    return &command::bell_only;
}

void apply_insert_effect(EditLine& line, InsertEffect effect) {
    switch (effect) {
        case InsertEffect::kept:
            break;
        case InsertEffect::off:
            line.insert_mode = false;
            break;
        case InsertEffect::flipped:
            line.insert_mode = !line.insert_mode;
            break;
    }
}

std::string_view text_view(const EditLine& line, int from, int to) {
    return {reinterpret_cast<const char*>(line.text.data()) + from, static_cast<std::size_t>(to - from)};
}

// Where the cursor stands after count glyphs are written from `place`: a
// glyph written past column 80 goes first to column 1 of the next row,
// which on row 24 or 25 scrolls rows 1 to 24 and leaves the cursor on row 24.
ScreenPlace after_writing(ScreenPlace place, int count) {
    while (count > 0) {
        if (place.column == full_row_column) {
            place.column = 1;
            place.row = place.row >= scroll_bottom_row ? scroll_bottom_row : place.row + 1;
        }
        const int written = std::min(count, full_row_column - place.column);
        place.column += written;
        count -= written;
    }
    return place;
}

// One cell back is one column left, and from column 1 column 80 of the row
// above; a full row (column 81) steps back onto its column 80.
ScreenPlace cells_back(ScreenPlace place, int cells) {
    const int cell = std::max(0, (place.row - 1) * last_column + (place.column - 1) - cells);
    return ScreenPlace{cell / last_column + 1, cell % last_column + 1};
}

void redo_step(Console& console) {
    console.new_line();
    console.put_chars(redo_message);
    console.new_line();
}

}  // namespace

// ---- Showing the line --------------------------------------------------------
// Nothing is drawn while neither standard input nor standard output is the
// console. The echo always goes to the cells, even while character output
// also goes to a redirected standard output.

void LineEditor::write(std::string_view codes) {
    console_.echo_chars(codes);
    at_ = after_writing(at_, static_cast<int>(codes.size()));
}

void LineEditor::step_back(int cells) {
    if (cells <= 0) {
        return;
    }
    at_ = cells_back(at_, cells);
    console_.move_cursor(at_.row, at_.column);
}

// A cursor left past column 80 is settled on a real cell by writing the
// character under it (a space at the end), which opens the next row.
void LineEditor::settle_pending_position() {
    if (at_.column <= last_column) {
        return;
    }
    const std::uint8_t under = line_.cursor < line_.length ? code_at(line_, line_.cursor) : space;
    write({reinterpret_cast<const char*>(&under), 1});
    step_back(1);
}

// first_changed: the first text position whose display may have changed;
// old_cursor and old_length: as they were before the change.
void LineEditor::redraw(int first_changed, int old_cursor, int old_length) {
    step_back(old_cursor - first_changed);
    write(text_view(line_, first_changed, line_.length));
    if (old_length > line_.length) {
        constexpr std::array<char, max_line_length> spaces = [] {
            std::array<char, max_line_length> blanks{};
            blanks.fill(' ');
            return blanks;
        }();
        const int removed = old_length - line_.length;
        write({spaces.data(), static_cast<std::size_t>(removed)});
        step_back(removed);
    }
    const int behind = line_.length - line_.cursor;
    step_back(behind);
    if (behind == 0) {
        settle_pending_position();
    }
}

// Back over the cells, or on by writing the characters passed over.
void LineEditor::move_over(int old_cursor) {
    if (line_.cursor < old_cursor) {
        step_back(old_cursor - line_.cursor);
        return;
    }
    write(text_view(line_, old_cursor, line_.cursor));
    settle_pending_position();
}

void LineEditor::show(Before before, const EditChange& change) {
    if (change.then == Then::bell) {
        console_.beep();
    } else if (change.then == Then::key_line) {
        console_.toggle_key_line();
    }
    if (!echo_.draws_line) {
        return;
    }
    const ScreenPlace stood = at_;
    switch (change.show) {
        case Show::nothing:
            break;
        case Show::redraw:
            redraw(change.from, before.cursor, before.length);
            break;
        case Show::move:
            move_over(before.cursor);
            break;
    }
    if (change.then == Then::back_to_cursor) {
        at_ = stood;
        console_.move_cursor(stood.row, stood.column);
    }
}

// An operation, then what it changed shown.
EditChange LineEditor::run_operation(EditChange (*operation)(EditLine&)) {
    const Before was = before();
    const EditChange change = operation(line_);
    show(was, change);
    return change;
}

// ---- Editing -------------------------------------------------------------

// The cursor may have been left past column 80 by the prompt.
void LineEditor::begin_line() {
    line_.length = 0;
    line_.cursor = 0;
    line_.insert_mode = false;
    line_.typed_count = 0;
    line_.finished = false;
    if (echo_.draws_line) {
        const CursorPosition start = console_.cursor_position();
        at_ = ScreenPlace{start.row, start.column};
        console_.set_cursor_shape(CursorShape::hidden);
        settle_pending_position();
    }
}

void LineEditor::put_typed_ahead() {
    if (line_.typed_count == 0) {
        return;
    }
    const int count = line_.typed_count;
    line_.typed_count = 0;
    const Before was = before();
    show(was, put_characters(line_, line_.typed_ahead.data(), count));
}

void LineEditor::apply_key(const Key& key) {
    const EditCommand* command = command_for(key);
    if (command == &command::ordinary) {
        hold_typed(key.code);
        return;
    }
    put_typed_ahead();
    apply_insert_effect(line_, command->insert_effect);
    if (run_operation(command->act).then == Then::stop) {
        // break_program throws away the keys still queued.
        break_program(console_, keyboard_);
    }
}

// An ordinary character waits with those typed before it; a full group is
// put first.
void LineEditor::hold_typed(std::uint8_t code) {
    if (line_.typed_count == typed_ahead_limit) {
        put_typed_ahead();
    }
    line_.typed_ahead[static_cast<std::size_t>(line_.typed_count++)] = code;
}

// A pasted or piped line: the characters already waiting are taken in
// blocks straight into the group instead of key by key. A full group is put
// only once another character follows it, as apply_key does: the next group
// is taken first, then the full one put.
void LineEditor::take_waiting_characters() {
    if (lines_ == nullptr) {
        return;
    }
    for (;;) {
        if (line_.typed_count == typed_ahead_limit) {
            std::array<std::uint8_t, max_typed_ahead> next;
            const std::size_t count = lines_->read_characters(next.data(), next.size());
            if (count == 0) {
                return;
            }
            put_typed_ahead();
            std::copy_n(next.begin(), count, line_.typed_ahead.begin());
            line_.typed_count = static_cast<int>(count);
            if (count < next.size()) {
                return;
            }
            continue;
        }
        const auto room = static_cast<std::size_t>(typed_ahead_limit - line_.typed_count);
        const std::size_t count = lines_->read_characters(line_.typed_ahead.data() + line_.typed_count, room);
        line_.typed_count += static_cast<int>(count);
        if (count < room) {
            return;
        }
    }
}

// Shows the cursor and brings the display and output up to date only when
// the read would wait; keys already waiting are taken at once.
std::optional<Key> LineEditor::next_key() {
    if (keyboard_.key_waiting()) {
        return keyboard_.read_key();
    }
    if (echo_.shows_typed_every_wait) {
        put_typed_ahead();
    }
    if (echo_.draws_line) {
        console_.set_cursor_shape(line_.insert_mode ? CursorShape::half_block : CursorShape::underline);
    }
    console_.flush();
    std::optional<Key> key = keyboard_.read_key();
    if (echo_.draws_line) {
        console_.set_cursor_shape(CursorShape::hidden);
    }
    return key;
}

void LineEditor::input_ended() {
    put_typed_ahead();
    run_operation(finish_at_end);
    // The system's reason goes to standard error; the run-time error that
    // follows says only that the device failed.
    if (const platform::SystemError error = keyboard_.read_error()) {
        report_system_failure(console_, "velmorax: cannot read standard input: ", error);
        raise_error(ErrorSite::input_unreadable);
    }
    raise_error(ErrorSite::input_past_end);
}

std::string_view LineEditor::edit_line() {
    begin_line();
    while (!line_.finished) {
        take_waiting_characters();
        const std::optional<Key> key = next_key();
        if (!key) {
            input_ended();
        }
        apply_key(*key);
    }
    return text_view(line_, 0, line_.length);
}

std::optional<std::string_view> line_to_field(std::string_view line, std::size_t known_spaces) {
    constexpr char quote = '"';
    const std::string_view unknown(line.data() + known_spaces, line.size() - known_spaces);
    const std::size_t start = line.size() - numbers::without_leading_blanks(unknown).size();
    if (start == line.size()) {
        return line.substr(start);
    }
    if (line[start] == quote) {
        const std::size_t close = line.find(quote, start + 1);
        if (close == std::string_view::npos) {
            return line.substr(start + 1);
        }
        if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        return line.substr(start + 1, close - start - 1);
    }
    std::string_view field = line.substr(start);
    if (field.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    field.remove_suffix(field.size() - (field.find_last_not_of(' ') + 1));
    return field;
}

FieldText read_field(Console& console, Prompt prompt) {
    LineEditor editor(console, *console.devices_.keyboard, console.devices_.lines, console.echo_,
                      console.devices_.fast_paths);
    for (;;) {
        console.put_chars(prompt);
        std::size_t leading_spaces = 0;
        const std::string_view typed = editor.take_line(leading_spaces);
        console.end_typed_line(typed);
        bool ran_out = false;
        try {
            if (const std::optional<std::string_view> field = line_to_field(typed, leading_spaces)) {
                return FieldText(*field);
            }
        } catch (const std::bad_alloc&) {
            console.new_line();
            console.put_chars(string_space_message);
            ran_out = true;
        }
        // The throw used up the room kept for the next one; the storage of
        // the exception just ended is free again for this throw.
        if (ran_out && !platform::hold_storage_reserve()) {
            throw std::bad_alloc();
        }
        redo_step(console);
    }
}

}  // namespace console
