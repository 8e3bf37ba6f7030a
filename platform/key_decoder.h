#pragma once
// Turns the bytes a terminal sends into key events. The decoder never reads
// and never looks at a clock or the environment: the caller feeds it bytes,
// tells it the time and gives it its settings, so that a lone Esc, a
// sequence split over two reads and a sequence cut short all decode the same
// way every time.
//
// What it yields:
// - Cursor, editing and function keys in the xterm, VTE, tmux/screen, rxvt
//   and Linux console forms, and the keypad in application mode (its digits
//   and operators are the characters printed on them).
// - Any other complete escape sequence, and Alt+key (Esc, then the key, in
//   one read), as one KeyName::other: its bytes never become typed
//   characters. An ESC that ended its read and a byte that begins no known
//   sequence (ESC [, ESC O, ESC ESC, the loose terminfo keys, a control
//   string) in a later one are the Esc key and then that key: a terminal
//   sends an Alt key in one write, a person pressing Esc and then a key
//   makes two.
// - The erase character and code 8 as character 8 (backspace); code 0 as
//   KeyName::other; the suspend character, when one is set, as
//   KeyName::suspend; every other code 1 to 127 as that character, except
//   that a line feed is Enter (13), and nothing at all when it arrives
//   within the escape timeout of a carriage return: keypad Enter in tmux,
//   an Enter typed ahead while the terminal was still cooked, and Ctrl+J all
//   end a line, CR LF is one Enter, and a line feed typed on its own after
//   an Enter is an Enter of its own.
// - UTF-8 characters as their code page 437 code, or KeyName::other when
//   code page 437 has none; every invalid UTF-8 piece as one KeyName::other.
//
// What it consumes without yielding anything: the terminal's own reports,
// which are never typed.
// - Control strings: OSC (ESC ]), DCS (ESC P), APC (ESC _), PM (ESC ^) and
//   SOS (ESC X), each ended by BEL, ESC \ or 0x9C. Their body is bytes 32 to
//   126 and 128 to 255 (0x9C apart). Once the introducer has come the string
//   is held past the escape timeout until a byte decides, so a slow answer
//   is not split into keys. Any other byte (a control code, DEL, an ESC not
//   followed by a backslash) shows that it was never a reply: its bytes are
//   decoded again as keys, the introducer as an Alt key (or Esc and a
//   character, when the ESC came alone) and the body as typed characters.
//   So after Alt+], Alt+P, Alt+_, Alt+^ or Alt+X typed by accident, the
//   characters typed next wait for the next editing key and then come
//   through. Only the first max_held_string bytes are held; the rest of a
//   longer string is skipped to its end without being stored, and lost.
//   Where a terminfo key is ESC and an introducer (F1 on vt52), that is the
//   key and no string.
//   The answer to a cursor-style request (DECRQSS for DECSCUSR,
//   ESC P 1 $ r Ps SP q ST) keeps its Ps for take_cursor_style.
// - X10 mouse reports: ESC [ M and exactly three more bytes of any value,
//   unless a terminfo key is ESC [ M (F1 on scoansi).
//
// Other bytes that may still grow into a longer sequence are held until the
// next byte decides, or until the escape timeout has passed since the last
// byte arrived. Then what is held is flushed:
// - ESC alone is the Esc key (character 27); ESC ESC is two Esc keys.
// - Anything longer (ESC [, ESC O, ESC [ 1 ;, ESC [ M and fewer than three
//   bytes, ESC followed by half a UTF-8 character, half a UTF-8 character
//   alone) is one KeyName::other. So ESC [ cut short reads the same as
//   Alt+[, which is KeyName::other too.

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

// How long the rest of a sequence is waited for: long enough for an arrow
// key whose bytes a slow link sets 70 ms apart, short enough that Esc on
// its own still acts at once to the eye.
inline constexpr DecoderTime default_escape_timeout{100};

// The longest escape timeout ESCDELAY can ask for: a larger value would
// leave Esc, which erases the line, hanging for seconds.
inline constexpr DecoderTime max_escape_timeout{1000};

// The longest control string held whole, introducer included: the answers
// the decoder reads are far shorter (a cursor-style answer is about 10),
// but a whole field, 255 characters, typed after an accidental Alt key
// must still come through.
inline constexpr std::size_t max_held_string = 264;

// What the decoder needs to know of the terminal.
struct DecoderSettings {
    std::uint8_t erase_character = 127;  // VERASE; 0 for none
    std::uint8_t suspend_character = 0;  // VSUSP when it is to stop the program; 0 for none
    DecoderTime escape_timeout = default_escape_timeout;
};

// The timeout ESCDELAY asks for (nullptr or malformed: the default). It is
// a count of milliseconds, digits only, as ncurses reads it; anything above
// max_escape_timeout, however many digits, gives max_escape_timeout.
DecoderTime escape_timeout_from(const char* escdelay);

// One byte sequence a key sends.
struct KeySequence {
    std::string bytes;
    Key key;
};

class KeyDecoder {
public:
    // settings.erase_character is Backspace, as code 8 always is (unless it
    // is ESC or a code from 128 on, which keep their meaning). The
    // suspend character yields KeyName::suspend, except where its code is
    // needed for something else and keeps that meaning: ESC, CR, LF, 8, the
    // erase character, Ctrl+C (the break key) and codes from 128 on (parts
    // of UTF-8 characters).
    // extra_sequences: further sequences (the terminal's terminfo strings);
    // they win over the built-in ones. Only sequences that start with ESC
    // and have at least two bytes are used, so that no terminfo entry can
    // take Backspace, Enter or Tab away.
    explicit KeyDecoder(const DecoderSettings& settings = {},
                        const std::vector<KeySequence>& extra_sequences = {});

    // Bytes that arrived at `now`, all at once. Held bytes older than the
    // timeout are flushed first, so bytes fed late never join an old
    // sequence (a control string apart).
    void feed(std::string_view bytes, DecoderTime now);

    // The next key, flushing held bytes first when the timeout has passed.
    std::optional<Key> next_key(DecoderTime now);

    // Whether next_key(now) would yield a key.
    bool key_ready(DecoderTime now);

    // When held bytes will be flushed if nothing more arrives; empty when
    // nothing is held or what is held is a control string, which only a
    // byte can end.
    std::optional<DecoderTime> flush_time() const;

    // Forgets every decoded key and every held byte.
    void clear();

    // The cursor style (DECSCUSR Ps) the terminal reported since the last
    // call, if it did.
    std::optional<int> take_cursor_style();

    // One decoding step at the front of the held bytes (see the .cpp), and
    // what a body too long to hold is being skipped of.
    struct Step;
    enum class Skipping : std::uint8_t { nothing, csi_body, string_body };

private:
    void decode(bool at_end);
    void expire(DecoderTime now);
    Step decode_one(std::string_view bytes, bool at_end, bool escape_alone) const;
    Step decode_escape(std::string_view bytes, bool at_end, bool escape_alone) const;
    Step decode_structured(std::string_view bytes, bool at_end) const;
    Step decode_double_escape(std::string_view bytes, bool at_end) const;
    Step decode_alt_key(std::string_view bytes, bool at_end) const;
    bool begins_loose_sequence(std::uint8_t second) const;
    bool skip_overlong(std::string_view bytes, std::size_t& position);
    void take_step(const Step& step);
    bool line_feed_pairs() const;
    bool holding_string() const;
    Key plain_byte_key(std::uint8_t byte) const;
    Key sequence_key(std::string_view sequence) const;

    std::uint8_t erase_character_;
    std::uint8_t suspend_character_;  // 0 when there is none to yield
    DecoderTime escape_timeout_;
    std::map<std::string, Key, std::less<>> sequences_;
    // Extra sequences outside the CSI and SS3 forms (ESC and a letter, say),
    // matched by prefix.
    std::vector<KeySequence> loose_sequences_;
    bool x10_is_key_ = false;  // a terminfo key is ESC [ M
    // Where in held_ each ESC that ended the read it came in stands.
    std::vector<std::size_t> lone_escapes_;
    std::string held_;              // bytes not yet decoded
    std::deque<Key> ready_;         // keys decoded, not yet taken
    DecoderTime last_byte_time_{};  // when the newest held byte arrived
    Skipping skipping_ = Skipping::nothing;
    // When the last key decoded was a carriage return: when its byte came.
    std::optional<DecoderTime> carriage_return_time_;
    std::optional<int> cursor_style_;     // reported, not yet taken
};

}  // namespace platform
