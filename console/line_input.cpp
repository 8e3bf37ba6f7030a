#include "console/line_input.h"

#include <algorithm>
#include <new>

#include "console/fatal_errors.h"
#include "console/program.h"
#include "numbers/text_to_number.h"

namespace console {

namespace {

using platform::Key;
using platform::KeyName;

constexpr int line_limit = static_cast<int>(max_line_length);
constexpr int typed_ahead_limit = static_cast<int>(max_typed_ahead);
constexpr int last_column = platform::screen_columns;
constexpr int tab_stop = 8;
constexpr std::uint8_t space = ' ';

constexpr std::string_view redo_message = "Redo from start";
constexpr std::string_view string_space_message = "Out of string space";

// ---- What an operation changed -------------------------------------------
// Operations change only the EditLine and say what changed; one refresh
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

struct Change {
    Show show = Show::nothing;
    int from = 0;
    Then then = Then::nothing;
};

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

// ---- The refresh -----------------------------------------------------------
// Nothing is drawn while neither standard input nor standard output is the
// console. The echo always goes to the cells, even while character output
// also goes to a redirected standard output.

bool line_is_shown(const Console& console) { return console.echo() != EchoStrategy::none; }

std::string_view text_view(const EditLine& line, int from, int to) {
    return {reinterpret_cast<const char*>(line.text.data()) + from, static_cast<std::size_t>(to - from)};
}

void echo(Console& console, std::uint8_t code) {
    console.echo_chars({reinterpret_cast<const char*>(&code), 1});
}

// One cell back is one column left, and from column 1 column 80 of the row
// above; a full row (column 81) steps back onto its column 80.
void step_back(Console& console, int cells) {
    if (cells <= 0) {
        return;
    }
    const CursorPosition at = console.cursor_position();
    const int cell = std::max(0, (at.row - 1) * last_column + (at.column - 1) - cells);
    console.move_cursor(cell / last_column + 1, cell % last_column + 1);
}

// A cursor left past column 80 is settled on a real cell by writing the
// character under it (a space at the end), which opens the next row.
void settle_pending_position(Console& console, const EditLine& line) {
    if (console.cursor_position().column <= last_column) {
        return;
    }
    echo(console, line.cursor < line.length ? code_at(line, line.cursor) : space);
    step_back(console, 1);
}

// first_changed: the first text position whose display may have changed;
// old_cursor and old_length: as they were before the change.
void redraw(Console& console, const EditLine& line, int first_changed, int old_cursor, int old_length) {
    step_back(console, old_cursor - first_changed);
    console.echo_chars(text_view(line, first_changed, line.length));
    if (old_length > line.length) {
        const int removed = old_length - line.length;
        for (int i = 0; i < removed; ++i) {
            echo(console, space);
        }
        step_back(console, removed);
    }
    const int behind = line.length - line.cursor;
    step_back(console, behind);
    if (behind == 0) {
        settle_pending_position(console, line);
    }
}

// Back over the cells, or on by writing the characters passed over.
void move_over(Console& console, const EditLine& line, int old_cursor) {
    if (line.cursor < old_cursor) {
        step_back(console, old_cursor - line.cursor);
        return;
    }
    console.echo_chars(text_view(line, old_cursor, line.cursor));
    settle_pending_position(console, line);
}

struct Before {
    int cursor;
    int length;
};

void refresh(Console& console, const EditLine& line, Before before, Change change) {
    if (change.then == Then::bell) {
        console.beep();
    } else if (change.then == Then::key_line) {
        console.toggle_key_line();
    }
    if (!line_is_shown(console)) {
        return;
    }
    const CursorPosition stood = console.cursor_position();
    switch (change.show) {
        case Show::nothing:
            break;
        case Show::redraw:
            redraw(console, line, change.from, before.cursor, before.length);
            break;
        case Show::move:
            move_over(console, line, before.cursor);
            break;
    }
    if (change.then == Then::back_to_cursor) {
        console.move_cursor(stood.row, stood.column);
    }
}

// An operation, then the refresh that shows what it changed.
template <typename Operation>
Change run_operation(Console& console, EditLine& line, Operation operation) {
    const Before before{line.cursor, line.length};
    const Change change = operation(line);
    refresh(console, line, before, change);
    return change;
}

void apply_command(Console& console, EditLine& line, const EditCommand& command) {
    put_typed_ahead(console, line);
    apply_insert_effect(line, command.insert_effect);
    if (run_operation(console, line, command.act).then == Then::stop) {
        // break_program throws away the keys still queued.
        break_program(console);
    }
}

// ---- Reading keys --------------------------------------------------------

// An ordinary character waits with those typed before it; a full group is
// put first.
void hold_typed(Console& console, EditLine& line, std::uint8_t code) {
    if (line.typed_count == typed_ahead_limit) {
        put_typed_ahead(console, line);
    }
    line.typed_ahead[static_cast<std::size_t>(line.typed_count++)] = code;
}

// A pasted or piped line: the characters already waiting are taken in
// blocks straight into the group instead of key by key. A full group is put
// only once another character follows it, as apply_key does: the next group
// is taken first, then the full one put.
void take_waiting_characters(Console& console, EditLine& line) {
    platform::LineSource* const lines = console.line_source();
    if (lines == nullptr) {
        return;
    }
    for (;;) {
        if (line.typed_count == typed_ahead_limit) {
            std::array<std::uint8_t, max_typed_ahead> next;
            const std::size_t count = lines->read_characters(next.data(), next.size());
            if (count == 0) {
                return;
            }
            put_typed_ahead(console, line);
            std::copy_n(next.begin(), count, line.typed_ahead.begin());
            line.typed_count = static_cast<int>(count);
            if (count < next.size()) {
                return;
            }
            continue;
        }
        const auto room = static_cast<std::size_t>(typed_ahead_limit - line.typed_count);
        const std::size_t count = lines->read_characters(line.typed_ahead.data() + line.typed_count, room);
        line.typed_count += static_cast<int>(count);
        if (count < room) {
            return;
        }
    }
}

// Shows the cursor and brings the display and output up to date only when
// the read would wait; keys already waiting are taken at once. Keys typed
// at the terminal are shown before every wait; from a stream they wait for
// a full group or a command.
std::optional<Key> next_key(Console& console, EditLine& line) {
    platform::Keyboard& keyboard = console.keyboard();
    if (keyboard.key_waiting()) {
        return keyboard.read_key();
    }
    if (console.echo() == EchoStrategy::as_typed) {
        put_typed_ahead(console, line);
    }
    const bool shown = line_is_shown(console);
    if (shown) {
        console.set_cursor_shape(line.insert_mode ? CursorShape::half_block : CursorShape::underline);
    }
    console.flush();
    std::optional<Key> key = keyboard.read_key();
    if (shown) {
        console.set_cursor_shape(CursorShape::hidden);
    }
    return key;
}

[[noreturn]] void input_ended(Console& console, EditLine& line) {
    put_typed_ahead(console, line);
    run_operation(console, line, finish_at_end);
    // The system's reason goes to standard error; the run-time error that
    // follows says only that the device failed.
    if (const platform::SystemError error = console.keyboard().read_error()) {
        report_system_failure(console, "velmorax: cannot read standard input: ", error);
        raise_error(ErrorSite::input_unreadable);
    }
    raise_error(ErrorSite::input_past_end);
}

// In batch a line that the keyboard already holds whole, of plain
// characters and not too long, is taken as it stands: editing its keys
// would change nothing but the EditLine, since nothing is shown and such a
// line is never refused. (A line feed left over from a CR LF pair, which
// the keyboard passes over, does nothing at the start of a line.)
std::string_view take_line(Console& console, EditLine& line) {
    platform::LineSource* const lines = console.line_source();
    if (console.echo() == EchoStrategy::none && console.fast_paths() && lines != nullptr) {
        if (const std::optional<std::string_view> whole = lines->take_plain_line(max_line_length)) {
            return *whole;
        }
    }
    return edit_line(console, line);
}

void redo_step(Console& console) {
    console.new_line();
    console.put_chars(redo_message);
    console.new_line();
}

}  // namespace

std::string_view line_text(const EditLine& line) { return text_view(line, 0, line.length); }

EditLine begin_edit_line(Console& console) {
    EditLine line;
    if (line_is_shown(console)) {
        console.set_cursor_shape(CursorShape::hidden);
        settle_pending_position(console, line);
    }
    return line;
}

void put_typed_ahead(Console& console, EditLine& line) {
    if (line.typed_count == 0) {
        return;
    }
    const int count = line.typed_count;
    line.typed_count = 0;
    run_operation(console, line,
                  [count](EditLine& edited) { return put_characters(edited, edited.typed_ahead.data(), count); });
}

void apply_key(Console& console, EditLine& line, const Key& key) {
    const EditCommand* command = command_for(key);
    if (command == &command::ordinary) {
        hold_typed(console, line, key.code);
        return;
    }
    apply_command(console, line, *command);
}

std::string_view edit_line(Console& console, EditLine& line) {
    line = begin_edit_line(console);
    while (!line.finished) {
        take_waiting_characters(console, line);
        const std::optional<Key> key = next_key(console, line);
        if (!key) {
            input_ended(console, line);
        }
        apply_key(console, line, *key);
    }
    return line_text(line);
}

std::optional<std::string_view> line_to_field(std::string_view line) {
    constexpr char quote = '"';
    const std::size_t start = line.size() - numbers::without_leading_blanks(line).size();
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

FieldText read_field(Console& console, const Prompt& prompt) {
    EditLine line;
    for (;;) {
        if (prompt.only_glyphs()) {
            console.put_glyphs(prompt.text());
        } else {
            console.put_chars(prompt.text());
        }
        const std::string_view typed = take_line(console, line);
        console.end_typed_line(typed);
        try {
            if (const std::optional<std::string_view> field = line_to_field(typed)) {
                return FieldText(*field);
            }
        } catch (const std::bad_alloc&) {
            console.new_line();
            console.put_chars(string_space_message);
        }
        redo_step(console);
    }
}

}  // namespace console
