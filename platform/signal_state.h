#pragma once
// The terminal as the signal handlers see it, and job control. What a
// handler may touch must live where a handler can reach it: the state
// behind these functions is the only file-scope state of the program
// besides the storage reserve (storage_reserve.h).
//
// Every way out gives the terminal back: a signal that ends the program
// (its handler, then the signal's own default action), a stop (given back,
// taken again when continued in the foreground), std::exit from anywhere,
// and the session's own end.

#include <termios.h>

#include <cstddef>
#include <string_view>

#include "platform/system_error.h"

namespace platform {

// The terminal a terminal session holds.
struct HeldTerminal {
    int settings_fd = -1;  // whose settings go raw: standard input, or the display's terminal
    termios original{};
    termios raw{};
    int display_fd = -1;
    // A second, non-blocking descriptor on the display's terminal, so that
    // giving it back never hangs on a reader that has stopped; owned from
    // hold_terminal on. -1 for none.
    int restore_fd = -1;
    // Where the answer to the cursor-shape question arrives; -1 for none.
    int keyboard_fd = -1;
};

// Notes what the end depends on of what the program inherited (SIGPIPE
// ignored). Called once, at start.
void note_dispositions_at_start();
// Whether a signal was ignored when the program started (nohup, `trap ''`).
bool ignored_at_start(int number);
// Whoever started the program does job control: a stop signal would stop it.
bool stops_allowed(int number);
// Handlers for every signal that ends or stops the program, on a stack of
// their own; a signal ignored at start stays ignored.
void install_signal_handlers();

// The pipe a resize or a continue writes a byte down, so that news landing
// just before the wait for a key still cuts it short; the reading end never
// blocks.
SystemError open_wake_pipe();
int wake_descriptor();

// Puts the terminal into raw mode; from then on every way out gives it back.
SystemError hold_terminal(const HeldTerminal& terminal);
// Gives the terminal back now, with the signals blocked meanwhile. Safe to
// call more than once.
void give_back_terminal();
// Gives it back and forgets it, closing the restore descriptor.
void release_terminal();

// The most the restore holds; what can go in it (the keypad string apart,
// which is refused at start when longer than max_keypad_string) is far
// shorter.
inline constexpr std::size_t max_restore_bytes = 256;

// The bytes that give the screen back, as they stand now: any way out from
// here on writes these. At most max_restore_bytes. `shape_reset`: the
// cursor-shape reset they end with, if any, which the shape reported by an
// answer still on its way replaces.
void publish_restore_bytes(std::string_view bytes, std::string_view shape_reset = {});
// The cursor-shape question has gone out (its answer is to be consumed on
// the way out), or its answer has come.
void note_question_asked();
void note_question_answered();

// What the handlers have left for the normal path since it last looked.
struct SignalNews {
    bool window_changed = false;
    bool continued = false;  // after a stop: the terminal is ours again
    bool any() const { return window_changed || continued; }
};
SignalNews take_signal_news();

// In the background: stops until brought to the foreground, as shells and
// editors do. EIO, as a read from the terminal would give, when that cannot
// happen: SIGTTIN ignored or blocked, or the process group orphaned.
SystemError wait_for_foreground(int fd);
// After a stop, or once the foreground is lost (the terminal is given back
// then): takes the terminal again once the program is in the foreground,
// stopping until then, as at start. EIO when it is left in the
// background for good. Called before every paint and every wait for a key.
SystemError take_terminal_back();
// Stops the whole job, as the terminal's suspend key would.
void suspend_job();

// See Process::end_by_broken_pipe.
[[noreturn]] void end_by_broken_pipe();
// Makes std::exit give the terminal back, whoever calls it (once is enough).
void give_back_at_exit();

}  // namespace platform
