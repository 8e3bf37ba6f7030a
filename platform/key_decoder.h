#pragma once
// Turns the bytes a terminal sends into key events. The decoder never reads
// and never looks at a clock: the caller feeds it bytes and tells it the
// time, so that a lone Esc, a sequence split over two reads and a sequence
// cut short all decode the same way every time.
//
// What it yields:
// - Cursor, editing and function keys in the xterm, VTE, tmux/screen, rxvt
//   and Linux console forms, and the keypad in application mode (its digits
//   and operators are the characters printed on them).
// - Any other complete escape sequence, and Alt+key (Esc, then the key), as
//   one KeyName::other: its bytes never become typed characters.
// - The erase character and code 8 as character 8 (backspace); code 0 as
//   KeyName::other; every other code 1 to 127 as that character, except
//   that a line feed is Enter (13), and nothing at all directly after a
//   carriage return: keypad Enter in tmux, an Enter typed ahead while the
//   terminal was still cooked, and Ctrl+J all end a line, and CR LF is one
//   Enter.
// - The terminal's answer to a cursor-style request (DECRQSS for DECSCUSR,
//   ESC P 1 $ r Ps SP q ST, or ESC P 0 $ r ST for none) is never a key:
//   its Ps is kept for take_cursor_style. Once ESC P has begun it is held
//   past the timeout until its ST (ESC \, BEL or 0x9C), so a slow answer
//   is not split into keys; a byte that cannot belong to it ends it.
// - UTF-8 characters as their code page 437 code, or KeyName::other when
//   code page 437 has none; every invalid UTF-8 piece as one KeyName::other.
//
// Bytes that may still grow into a longer sequence are held until the next
// byte decides, or until escape_timeout has passed since the last byte
// arrived. Then what is held is flushed:
// - ESC alone is the Esc key (character 27); ESC ESC is two Esc keys.
// - Anything longer (ESC [, ESC O, ESC [ 1 ;, ESC followed by half a UTF-8
//   character, half a UTF-8 character alone) is one KeyName::other. So ESC [
//   cut short reads the same as Alt+[, which is KeyName::other too.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

// A monotonic time in milliseconds, as the caller counts it.
using DecoderTime = std::chrono::milliseconds;

inline constexpr DecoderTime escape_timeout{50};

// One byte sequence a key sends.
struct KeySequence {
    std::string bytes;
    Key key;
};

// The sequences the decoder knows without terminfo.
const std::vector<KeySequence>& builtin_key_sequences();

class KeyDecoder {
public:
    // erase_character: the terminal's erase character (VERASE); 0 for none.
    // extra_sequences: further sequences (the terminal's terminfo strings);
    // they win over the built-in ones. Only sequences that start with ESC
    // and have at least two bytes are used, so that no terminfo entry can
    // take Backspace, Enter or Tab away.
    explicit KeyDecoder(std::uint8_t erase_character = 127,
                        const std::vector<KeySequence>& extra_sequences = {});

    // Bytes that arrived at `now`. Held bytes older than the timeout are
    // flushed first, so bytes fed late never join an old sequence.
    void feed(std::string_view bytes, DecoderTime now);

    // The next key, flushing held bytes first when the timeout has passed.
    std::optional<Key> next_key(DecoderTime now);

    // Whether next_key(now) would yield a key.
    bool key_ready(DecoderTime now);

    // When held bytes will be flushed if nothing more arrives; empty when
    // nothing is held.
    std::optional<DecoderTime> flush_time() const;

    // Forgets every decoded key and every held byte.
    void clear();

    // The cursor style (DECSCUSR Ps) the terminal reported since the last
    // call, if it did.
    std::optional<int> take_cursor_style();

    // One decoding step at the front of the held bytes (see the .cpp).
    struct Step;

private:

    void decode(bool at_end);
    void expire(DecoderTime now);
    Step decode_one(std::string_view bytes, bool at_end) const;
    Step decode_escape(std::string_view bytes, bool at_end) const;
    Step decode_alt_key(std::string_view bytes, bool at_end) const;
    void take_step(const Step& step);
    bool holding_status_reply() const;
    Key plain_byte_key(std::uint8_t byte) const;
    Key sequence_key(std::string_view sequence) const;

    std::uint8_t erase_character_;
    std::map<std::string, Key, std::less<>> sequences_;
    // Extra sequences outside the CSI and SS3 forms (ESC and a letter, say),
    // matched by prefix.
    std::vector<KeySequence> loose_sequences_;
    std::string held_;              // bytes not yet decoded
    std::deque<Key> ready_;         // keys decoded, not yet taken
    DecoderTime last_byte_time_{};  // when the newest held byte arrived
    bool skipping_overlong_ = false;  // inside a CSI body too long to hold
    bool after_carriage_return_ = false;  // the last byte decoded was CR
    std::optional<int> cursor_style_;     // reported, not yet taken
};

}  // namespace platform
