#include "console/line_input.h"

#include <algorithm>
#include <new>
#include <utility>

#include "console/fatal_errors.h"
#include "console/program.h"
#include "console/text.h"
#include "console/text_screen.h"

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

enum class Command : std::uint8_t {
    ordinary,
    finish,
    user_break,
    backspace,
    delete_char,
    tab,
    insert_toggle,
    left,
    right,
    home,
    end,
    word_left,
    word_right,
    erase_to_end,
    erase_line,
    nothing,
    nothing_insert_off,
    key_line_toggle,
    bell_only,
};

enum class InsertEffect : std::uint8_t { kept, off, flipped };

struct CommandInsertEffect {
    Command command;
    InsertEffect effect;
};

// What each command does to insert mode before it acts.
constexpr std::array command_insert_effects{
    CommandInsertEffect{Command::finish, InsertEffect::off},
    CommandInsertEffect{Command::user_break, InsertEffect::off},
    CommandInsertEffect{Command::backspace, InsertEffect::kept},
    CommandInsertEffect{Command::delete_char, InsertEffect::kept},
    CommandInsertEffect{Command::tab, InsertEffect::kept},
    CommandInsertEffect{Command::insert_toggle, InsertEffect::flipped},
    CommandInsertEffect{Command::left, InsertEffect::off},
    CommandInsertEffect{Command::right, InsertEffect::off},
    CommandInsertEffect{Command::home, InsertEffect::off},
    CommandInsertEffect{Command::end, InsertEffect::off},
    CommandInsertEffect{Command::word_left, InsertEffect::off},
    CommandInsertEffect{Command::word_right, InsertEffect::off},
    CommandInsertEffect{Command::erase_to_end, InsertEffect::off},
    CommandInsertEffect{Command::erase_line, InsertEffect::off},
    CommandInsertEffect{Command::nothing, InsertEffect::kept},
    CommandInsertEffect{Command::nothing_insert_off, InsertEffect::off},
    CommandInsertEffect{Command::key_line_toggle, InsertEffect::kept},
    CommandInsertEffect{Command::bell_only, InsertEffect::kept},
};

// Codes 0 to 31; 32 to 255 are all ordinary characters. Code 0 only comes
// from a non-console input stream, where it sounds the bell.
constexpr std::array<Command, 32> control_code_commands{
    Command::bell_only,           // 0
    Command::ordinary,            // 1 Ctrl+A
    Command::word_left,           // 2 Ctrl+B
    Command::user_break,          // 3 Ctrl+C
    Command::ordinary,            // 4 Ctrl+D
    Command::erase_to_end,        // 5 Ctrl+E
    Command::word_right,          // 6 Ctrl+F
    Command::bell_only,           // 7 Ctrl+G
    Command::backspace,           // 8 Backspace
    Command::tab,                 // 9 Tab
    Command::nothing_insert_off,  // 10 Ctrl+J
    Command::home,                // 11 Ctrl+K
    Command::bell_only,           // 12 Ctrl+L
    Command::finish,              // 13 Enter
    Command::end,                 // 14 Ctrl+N
    Command::ordinary,            // 15 Ctrl+O
    Command::ordinary,            // 16 Ctrl+P
    Command::ordinary,            // 17 Ctrl+Q
    Command::insert_toggle,       // 18 Ctrl+R
    Command::ordinary,            // 19 Ctrl+S
    Command::key_line_toggle,     // 20 Ctrl+T
    Command::erase_line,          // 21 Ctrl+U
    Command::ordinary,            // 22 Ctrl+V
    Command::ordinary,            // 23 Ctrl+W
    Command::ordinary,            // 24 Ctrl+X
    Command::ordinary,            // 25 Ctrl+Y
    Command::ordinary,            // 26 Ctrl+Z
    Command::erase_line,          // 27 Esc
    Command::right,               // 28 Ctrl+backslash
    Command::left,                // 29 Ctrl+]
    Command::bell_only,           // 30 Ctrl+6
    Command::bell_only,           // 31 Ctrl+minus
};

struct NamedKeyCommand {
    KeyName name;
    Command command;
};

// Keys without a character; any key not listed only sounds the bell.
constexpr std::array named_key_commands{
    NamedKeyCommand{KeyName::left, Command::left},
    NamedKeyCommand{KeyName::right, Command::right},
    NamedKeyCommand{KeyName::home, Command::home},
    NamedKeyCommand{KeyName::end, Command::end},
    NamedKeyCommand{KeyName::insert, Command::insert_toggle},
    NamedKeyCommand{KeyName::delete_key, Command::delete_char},
    NamedKeyCommand{KeyName::ctrl_left, Command::word_left},
    NamedKeyCommand{KeyName::ctrl_right, Command::word_right},
    NamedKeyCommand{KeyName::ctrl_end, Command::erase_to_end},
    NamedKeyCommand{KeyName::ctrl_break, Command::user_break},
    NamedKeyCommand{KeyName::function, Command::nothing},
};

Command command_for(const Key& key) {
    if (key.name == KeyName::character) {
        return key.code < control_code_commands.size() ? control_code_commands[key.code] : Command::ordinary;
    }
    for (const NamedKeyCommand& entry : named_key_commands) {
        if (entry.name == key.name) {
            return entry.command;
        }
    }
    return Command::bell_only;
}

InsertEffect insert_effect_of(Command command) {
    for (const CommandInsertEffect& entry : command_insert_effects) {
        if (entry.command == command) {
            return entry.effect;
        }
    }
    return InsertEffect::kept;
}

bool is_word_character(std::uint8_t code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// ---- The screen ----------------------------------------------------------
// Nothing is shown while neither standard input nor standard output is the
// console. The echo always goes to the cells, even while character output
// goes to a redirected standard output.

bool line_is_shown() {
    const ConsoleDevices& devices = console_devices();
    return devices.stdin_is_console || devices.stdout_is_console;
}

void echo(std::uint8_t code) {
    if (!line_is_shown()) {
        return;
    }
    put_char_on_screen(code);
}

void echo_run(const EditLine& line, int from, int to) {
    for (int i = from; i < to; ++i) {
        echo(line.text[static_cast<std::size_t>(i)]);
    }
}

// One cell back is one column left, and from column 1 column 80 of the row
// above; a full row (column 81) steps back onto its column 80.
void step_back(int cells) {
    if (cells <= 0 || !line_is_shown()) {
        return;
    }
    const CursorPosition at = cursor_position();
    const int cell = std::max(0, (at.row - 1) * last_column + (at.column - 1) - cells);
    move_cursor(cell / last_column + 1, cell % last_column + 1);
}

// A cursor left past column 80 is settled on a real cell by writing the
// character under it (a space at the end), which opens the next row.
void settle_pending_position(const EditLine& line) {
    if (!line_is_shown() || cursor_position().column <= last_column) {
        return;
    }
    echo(line.cursor < line.length ? line.text[static_cast<std::size_t>(line.cursor)] : space);
    step_back(1);
}

// first_changed: the first text position whose display may have changed;
// old_cursor and old_length: as they were before the change.
void redraw(const EditLine& line, int first_changed, int old_cursor, int old_length) {
    if (!line_is_shown()) {
        return;
    }
    step_back(old_cursor - first_changed);
    echo_run(line, first_changed, line.length);
    if (old_length > line.length) {
        const int removed = old_length - line.length;
        for (int i = 0; i < removed; ++i) {
            echo(space);
        }
        step_back(removed);
    }
    const int behind = line.length - line.cursor;
    step_back(behind);
    if (behind == 0) {
        settle_pending_position(line);
    }
}

// ---- Changing the text ---------------------------------------------------

std::uint8_t* text_at(EditLine& line, int index) { return line.text.data() + index; }

void put_characters(EditLine& line, const std::uint8_t* characters, int count) {
    const int old_cursor = line.cursor;
    const int old_length = line.length;
    if (line.insert_mode) {
        if (line.length + count > line_limit) {
            beep();
            return;
        }
        std::copy_backward(text_at(line, line.cursor), text_at(line, line.length), text_at(line, line.length + count));
        line.length += count;
    } else {
        const int growth = count - (line.length - line.cursor);
        if (growth > 0 && line.length + growth > line_limit) {
            beep();
            return;
        }
        line.length = std::max(line.length, line.cursor + count);
    }
    std::copy(characters, characters + count, text_at(line, line.cursor));
    line.cursor += count;
    redraw(line, old_cursor, old_cursor, old_length);
}

void remove_character(EditLine& line, int index) {
    std::copy(text_at(line, index + 1), text_at(line, line.length), text_at(line, index));
    --line.length;
}

void do_backspace(EditLine& line) {
    if (line.length == 0) {
        return;
    }
    const int old_cursor = line.cursor;
    const int old_length = line.length;
    const int removed = line.cursor > 0 ? line.cursor - 1 : 0;
    remove_character(line, removed);
    line.cursor = removed;
    redraw(line, removed, old_cursor, old_length);
}

void do_delete(EditLine& line) {
    if (line.cursor == line.length) {
        return;
    }
    const int old_length = line.length;
    remove_character(line, line.cursor);
    redraw(line, line.cursor, line.cursor, old_length);
}

void do_tab(EditLine& line) {
    constexpr std::array<std::uint8_t, tab_stop> spaces{space, space, space, space, space, space, space, space};
    put_characters(line, spaces.data(), tab_stop - line.cursor % tab_stop);
}

void do_left(EditLine& line) {
    if (line.cursor == 0) {
        return;
    }
    step_back(1);
    --line.cursor;
}

void do_right(EditLine& line) {
    if (line.cursor == line.length) {
        put_characters(line, &space, 1);
        return;
    }
    echo(line.text[static_cast<std::size_t>(line.cursor)]);
    ++line.cursor;
    settle_pending_position(line);
}

void move_to(EditLine& line, int index) {
    const int old_cursor = line.cursor;
    line.cursor = index;
    redraw(line, old_cursor, old_cursor, line.length);
}

void do_word_left(EditLine& line) {
    int target = line.cursor;
    while (target > 0 && !is_word_character(line.text[static_cast<std::size_t>(target - 1)])) {
        --target;
    }
    while (target > 0 && is_word_character(line.text[static_cast<std::size_t>(target - 1)])) {
        --target;
    }
    while (line.cursor > target) {
        do_left(line);
    }
}

void do_word_right(EditLine& line) {
    int target = line.cursor;
    while (target < line.length && is_word_character(line.text[static_cast<std::size_t>(target)])) {
        ++target;
    }
    while (target < line.length && !is_word_character(line.text[static_cast<std::size_t>(target)])) {
        ++target;
    }
    while (line.cursor < target) {
        do_right(line);
    }
}

void do_erase_to_end(EditLine& line) {
    const int old_length = line.length;
    line.length = line.cursor;
    redraw(line, line.cursor, line.cursor, old_length);
}

void do_erase_line(EditLine& line) {
    const int old_cursor = line.cursor;
    const int old_length = line.length;
    line.length = 0;
    line.cursor = 0;
    redraw(line, 0, old_cursor, old_length);
}

// Enter: the output goes on from where the cursor stood, even though the
// rest of the line is written again first.
void do_finish(EditLine& line) {
    line.finished = true;
    if (!line_is_shown()) {
        line.cursor = line.length;
        return;
    }
    const CursorPosition remembered = cursor_position();
    move_to(line, line.length);
    move_cursor(remembered.row, remembered.column);
}

void finish_at_end(EditLine& line) {
    line.finished = true;
    move_to(line, line.length);
}

// break_program throws away the keys still queued.
[[noreturn]] void do_break(EditLine& line) {
    finish_at_end(line);
    break_program();
}

void apply_insert_effect(EditLine& line, Command command) {
    switch (insert_effect_of(command)) {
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

void act(EditLine& line, Command command) {
    switch (command) {
        case Command::ordinary:
        case Command::nothing:
        case Command::nothing_insert_off:
        case Command::insert_toggle:
            break;
        case Command::finish:
            do_finish(line);
            break;
        case Command::user_break:
            do_break(line);
        case Command::backspace:
            do_backspace(line);
            break;
        case Command::delete_char:
            do_delete(line);
            break;
        case Command::tab:
            do_tab(line);
            break;
        case Command::left:
            do_left(line);
            break;
        case Command::right:
            do_right(line);
            break;
        case Command::home:
            move_to(line, 0);
            break;
        case Command::end:
            move_to(line, line.length);
            break;
        case Command::word_left:
            do_word_left(line);
            break;
        case Command::word_right:
            do_word_right(line);
            break;
        case Command::erase_to_end:
            do_erase_to_end(line);
            break;
        case Command::erase_line:
            do_erase_line(line);
            break;
        case Command::key_line_toggle:
            toggle_key_line();
            break;
        case Command::bell_only:
            beep();
            break;
    }
}

// ---- Reading keys --------------------------------------------------------

// An ordinary character waits with those typed before it; a full group is
// put first.
void hold_typed(EditLine& line, std::uint8_t code) {
    if (line.typed_count == typed_ahead_limit) {
        put_typed_ahead(line);
    }
    line.typed_ahead[static_cast<std::size_t>(line.typed_count++)] = code;
}

// A pasted or piped line: the characters already waiting are taken in
// blocks straight into the group instead of key by key. A full group is put
// only once another character follows it, as apply_key does: the next group
// is taken first, then the full one put.
void take_waiting_characters(EditLine& line) {
    platform::Keyboard& keyboard = *console_devices().keyboard;
    for (;;) {
        if (line.typed_count == typed_ahead_limit) {
            std::array<std::uint8_t, max_typed_ahead> next;
            const std::size_t count = keyboard.read_characters(next.data(), next.size());
            if (count == 0) {
                return;
            }
            put_typed_ahead(line);
            std::copy_n(next.begin(), count, line.typed_ahead.begin());
            line.typed_count = static_cast<int>(count);
            if (count < next.size()) {
                return;
            }
            continue;
        }
        const auto room = static_cast<std::size_t>(typed_ahead_limit - line.typed_count);
        const std::size_t count =
            keyboard.read_characters(line.typed_ahead.data() + line.typed_count, room);
        line.typed_count += static_cast<int>(count);
        if (count < room) {
            return;
        }
    }
}

// Shows the cursor and brings the display and output up to date only when
// the read would wait; keys already waiting are taken at once.
std::optional<Key> next_key(EditLine& line) {
    platform::Keyboard& keyboard = *console_devices().keyboard;
    if (keyboard.key_waiting()) {
        return keyboard.read_key();
    }
    // From a non-console stream, typed-ahead characters wait for a full
    // group or a command.
    if (console_devices().stdin_is_console) {
        put_typed_ahead(line);
    }
    const bool shown = line_is_shown();
    if (shown) {
        set_cursor_shape(line.insert_mode ? CursorShape::half_block : CursorShape::underline);
    }
    flush_screen();
    std::optional<Key> key = keyboard.read_key();
    if (shown) {
        set_cursor_shape(CursorShape::hidden);
    }
    return key;
}

[[noreturn]] void input_ended(EditLine& line) {
    put_typed_ahead(line);
    finish_at_end(line);
    raise_error(console_devices().keyboard->read_error() != 0 ? ErrorSite::input_unreadable
                                                              : ErrorSite::input_past_end);
}

// ---- Around the line -----------------------------------------------------

// The line end after Enter. A redirected standard output gets the finished
// line itself as well, written once whatever the cursor did.
void end_line(std::string_view text) {
    if (console_devices().stdout_is_console) {
        new_line();
        return;
    }
    if (console_devices().input_echoed) {
        stream_line_ended_by_echo();
        return;
    }
    put_chars(text);
    new_line();
    if (console_devices().stdin_is_console) {
        new_line_on_screen();
    }
}

void redo_step() {
    new_line();
    put_chars(redo_message);
    new_line();
}

}  // namespace

std::string line_text(const EditLine& line) {
    return std::string(reinterpret_cast<const char*>(line.text.data()), static_cast<std::size_t>(line.length));
}

EditLine begin_edit_line() {
    EditLine line;
    if (line_is_shown()) {
        set_cursor_shape(CursorShape::hidden);
        settle_pending_position(line);
    }
    return line;
}

void put_typed_ahead(EditLine& line) {
    if (line.typed_count == 0) {
        return;
    }
    const int count = line.typed_count;
    line.typed_count = 0;
    put_characters(line, line.typed_ahead.data(), count);
}

void apply_key(EditLine& line, const Key& key) {
    const Command command = command_for(key);
    if (command == Command::ordinary) {
        hold_typed(line, key.code);
        return;
    }
    put_typed_ahead(line);
    apply_insert_effect(line, command);
    act(line, command);
}

std::string edit_line() {
    EditLine line = begin_edit_line();
    while (!line.finished) {
        take_waiting_characters(line);
        const std::optional<Key> key = next_key(line);
        if (!key) {
            input_ended(line);
        }
        apply_key(line, *key);
    }
    return line_text(line);
}

std::optional<FieldText> line_to_field(std::string_view line) {
    constexpr char quote = '"';
    const std::size_t start = line.size() - without_leading_blanks(line).size();
    if (start == line.size()) {
        return FieldText{};
    }
    if (line[start] == quote) {
        const std::size_t close = line.find(quote, start + 1);
        if (close == std::string_view::npos) {
            return FieldText{line.substr(start + 1)};
        }
        if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        return FieldText{line.substr(start + 1, close - start - 1)};
    }
    std::string_view field = line.substr(start);
    if (field.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    field.remove_suffix(field.size() - (field.find_last_not_of(' ') + 1));
    return FieldText{field};
}

FieldText read_field(std::string_view prompt) {
    for (;;) {
        put_chars(prompt);
        const std::string line = edit_line();
        end_line(line);
        try {
            if (std::optional<FieldText> field = line_to_field(line)) {
                return std::move(*field);
            }
        } catch (const std::bad_alloc&) {
            new_line();
            put_chars(string_space_message);
        }
        redo_step();
    }
}

}  // namespace console
