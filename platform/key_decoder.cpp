#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t esc = 0x1b;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t ctrl_c = 3;
constexpr std::uint8_t delete_code = 127;
constexpr std::uint8_t string_terminator = 0x9c;

// Longest CSI or SS3 sequence held whole; a longer one is consumed by
// skipping its body, so that a flood of parameter bytes needs no storage.
constexpr std::size_t max_held_sequence = 32;

constexpr Key key(KeyName name) { return Key{name, 0}; }
constexpr Key function_key(std::uint8_t number) { return Key{KeyName::function, number}; }
constexpr Key other_key = key(KeyName::other);
constexpr Key esc_key = character_key(esc);

std::uint8_t byte_at(std::string_view bytes, std::size_t index) {
    return static_cast<std::uint8_t>(bytes[index]);
}

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
    return byte >= low && byte <= high;
}

bool is_parameter_byte(std::uint8_t byte) { return in_range(byte, 0x30, 0x3f); }
bool is_intermediate_byte(std::uint8_t byte) { return in_range(byte, 0x20, 0x2f); }
bool is_final_byte(std::uint8_t byte) { return in_range(byte, 0x40, 0x7e); }

// rxvt ends shifted keys with '$' (ESC [ 2 $), which ECMA-48 would read as
// an intermediate byte; no key sends an intermediate byte otherwise.
bool ends_csi(std::uint8_t byte) { return is_final_byte(byte) || byte == '$'; }

// How far a CSI or SS3 sequence reaches. `complete` false: more bytes may
// still belong to it.
struct Extent {
    bool complete = false;
    std::size_t length = 0;
    bool overlong = false;
};

// ESC [ parameters, intermediates, final byte; Linux console F1-F5 are
// ESC [ [ and one letter.
Extent csi_extent(std::string_view bytes) {
    if (bytes.size() > 2 && byte_at(bytes, 2) == '[') {
        if (bytes.size() == 3) {
            return {};
        }
        return {true, is_final_byte(byte_at(bytes, 3)) ? std::size_t{4} : std::size_t{3}};
    }
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const std::uint8_t byte = byte_at(bytes, i);
        if (ends_csi(byte)) {
            return {true, i + 1};
        }
        if (!is_parameter_byte(byte) && !is_intermediate_byte(byte)) {
            return {true, i};  // cut off by a byte that cannot be part of it
        }
        if (i + 1 == max_held_sequence) {
            return {true, i + 1, true};
        }
    }
    return {};
}

// ESC O, optional modifier digits (ESC O 5 D of older xterms), final byte.
Extent ss3_extent(std::string_view bytes) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const std::uint8_t byte = byte_at(bytes, i);
        if (is_final_byte(byte)) {
            return {true, i + 1};
        }
        if (!is_parameter_byte(byte)) {
            return {true, i};
        }
        if (i + 1 == max_held_sequence) {
            return {true, i + 1, true};
        }
    }
    return {};
}

// The lead bytes of well-formed UTF-8: how many bytes the character has
// and which values its second byte may take (no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct Utf8Lead {
    std::uint8_t first_low, first_high;
    std::size_t length;
    std::uint8_t second_low, second_high;
    std::uint8_t value_mask;
};

constexpr std::array<Utf8Lead, 8> utf8_leads{{
    {0xc2, 0xdf, 2, 0x80, 0xbf, 0x1f},
    {0xe0, 0xe0, 3, 0xa0, 0xbf, 0x0f},
    {0xe1, 0xec, 3, 0x80, 0xbf, 0x0f},
    {0xed, 0xed, 3, 0x80, 0x9f, 0x0f},
    {0xee, 0xef, 3, 0x80, 0xbf, 0x0f},
    {0xf0, 0xf0, 4, 0x90, 0xbf, 0x07},
    {0xf1, 0xf3, 4, 0x80, 0xbf, 0x07},
    {0xf4, 0xf4, 4, 0x80, 0x8f, 0x07},
}};

const Utf8Lead* find_utf8_lead(std::uint8_t byte) {
    for (const Utf8Lead& lead : utf8_leads) {
        if (in_range(byte, lead.first_low, lead.first_high)) {
            return &lead;
        }
    }
    return nullptr;
}

Key key_for_unicode(char32_t character) {
    const std::optional<std::uint8_t> code = cp437_from_unicode(character);
    if (!code || *code == 0) {
        return other_key;
    }
    return character_key(*code);
}

}  // namespace

// One decoding step at the front of the held bytes: either more bytes are
// needed, or `length` bytes make `key`.
struct KeyDecoder::Step {
    bool need_more = false;
    std::size_t length = 0;
    Key key{};
    Skipping skip_after = Skipping::nothing;  // the body goes on past `length`
    bool no_key = false;    // the bytes are consumed and yield nothing
    int cursor_style = -1;  // a reported cursor style, when not -1
};

namespace {

using Step = KeyDecoder::Step;

using Skipping = KeyDecoder::Skipping;

constexpr Step need_more_bytes{true, 0, {}, Skipping::nothing, false, -1};

constexpr Step made(std::size_t length, Key made_key) {
    return Step{false, length, made_key, Skipping::nothing, false, -1};
}

// A string cut by a byte that cannot belong to it: never a reply, its
// bytes are keys.
constexpr Step cut_string{false, 0, {}, Skipping::nothing, true, -1};

constexpr Step dropped(std::size_t length, int cursor_style = -1) {
    return Step{false, length, {}, Skipping::nothing, true, cursor_style};
}

// The Ps of a cursor-style setting "Ps SP q"; -1 when it is not one.
int cursor_style_setting(std::string_view body) {
    if (body.size() < 3 || body.size() > 4 || !body.ends_with(" q")) {
        return -1;
    }
    int style = 0;
    for (char digit : body.substr(0, body.size() - 2)) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        style = style * 10 + (digit - '0');
    }
    return style <= 6 ? style : -1;
}

// A UTF-8 character, or the longest invalid piece at the front (one key).
Step decode_utf8(std::string_view bytes, bool at_end) {
    const Utf8Lead* lead = find_utf8_lead(byte_at(bytes, 0));
    if (lead == nullptr) {
        return made(1, other_key);
    }
    char32_t value = byte_at(bytes, 0) & lead->value_mask;
    for (std::size_t i = 1; i < lead->length; ++i) {
        if (i == bytes.size()) {
            return at_end ? made(i, other_key) : need_more_bytes;
        }
        const std::uint8_t byte = byte_at(bytes, i);
        const bool fits = i == 1 ? in_range(byte, lead->second_low, lead->second_high)
                                 : in_range(byte, 0x80, 0xbf);
        if (!fits) {
            return made(i, other_key);
        }
        value = (value << 6) | (byte & 0x3f);
    }
    return made(lead->length, key_for_unicode(value));
}

// The bytes after ESC that open a control string: DCS, OSC, APC, PM, SOS.
bool is_string_introducer(std::uint8_t byte) {
    return byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X';
}

// What the bytes from `index` on are to a control string's body.
struct StringPiece {
    enum class Kind : std::uint8_t {
        body,       // one more byte of the body
        end,        // `length` bytes end the string: BEL, 0x9C or ESC \ (ST)
        cut,        // the byte cannot belong: the string ends before it
        undecided,  // an ESC with nothing after it yet
    };
    Kind kind;
    std::size_t length;
};

StringPiece string_piece(std::string_view bytes, std::size_t index) {
    using Kind = StringPiece::Kind;
    const std::uint8_t byte = byte_at(bytes, index);
    if (byte == bell || byte == string_terminator) {
        return {Kind::end, 1};
    }
    if (byte == esc) {
        if (index + 1 == bytes.size()) {
            return {Kind::undecided, 0};
        }
        return bytes[index + 1] == '\\' ? StringPiece{Kind::end, 2} : StringPiece{Kind::cut, 0};
    }
    if (byte < 0x20 || byte == delete_code) {
        return {Kind::cut, 0};
    }
    return {Kind::body, 1};
}

// The Ps of an answer to a cursor-style request, DCS "1$r" Ps " q"; -1 for
// any other string ("0$r" answers a request the terminal did not know).
int cursor_style_of(std::uint8_t introducer, std::string_view body) {
    constexpr std::string_view valid_status = "1$r";
    if (introducer != 'P' || !body.starts_with(valid_status)) {
        return -1;
    }
    return cursor_style_setting(body.substr(valid_status.size()));
}

// ESC, the introducer, the body and its end, consumed whole; need_more
// while it may go on, whatever the time. A body longer than can be held is
// left to be skipped.
Step decode_control_string(std::string_view bytes) {
    for (std::size_t i = 2; i < bytes.size();) {
        const StringPiece piece = string_piece(bytes, i);
        switch (piece.kind) {
            case StringPiece::Kind::undecided:
                return need_more_bytes;
            case StringPiece::Kind::cut:
                return cut_string;
            case StringPiece::Kind::end:
                return dropped(i + piece.length, cursor_style_of(byte_at(bytes, 1), bytes.substr(2, i - 2)));
            case StringPiece::Kind::body:
                ++i;
                break;
        }
        if (i == max_held_string) {
            Step step = dropped(i);
            step.skip_after = Skipping::string_body;
            return step;
        }
    }
    return need_more_bytes;
}

// ESC [ M and three bytes of any value: a mouse report in the oldest form.
Step decode_x10_mouse(std::string_view bytes, bool at_end) {
    constexpr std::size_t report_length = 6;
    if (bytes.size() >= report_length) {
        return dropped(report_length);
    }
    return at_end ? made(bytes.size(), other_key) : need_more_bytes;
}

// Built at the first use, not at start: a run with no terminal never needs
// it, and storage that runs out here is an ordinary start-up failure.
const std::vector<KeySequence>& builtin_sequences() {
    // clang-format off
    static const std::vector<KeySequence> sequences{
    // Cursor keys and Home/End: normal (CSI) and application (SS3) mode.
    {"\x1b[A", key(KeyName::up)},    {"\x1bOA", key(KeyName::up)},
    {"\x1b[B", key(KeyName::down)},  {"\x1bOB", key(KeyName::down)},
    {"\x1b[C", key(KeyName::right)}, {"\x1bOC", key(KeyName::right)},
    {"\x1b[D", key(KeyName::left)},  {"\x1bOD", key(KeyName::left)},
    {"\x1b[H", key(KeyName::home)},  {"\x1bOH", key(KeyName::home)},
    {"\x1b[F", key(KeyName::end)},   {"\x1bOF", key(KeyName::end)},
    // The editing keypad (VT220 style: Linux console, tmux, screen, rxvt).
    {"\x1b[1~", key(KeyName::home)},
    {"\x1b[2~", key(KeyName::insert)},
    {"\x1b[3~", key(KeyName::delete_key)},
    {"\x1b[4~", key(KeyName::end)},
    {"\x1b[5~", key(KeyName::page_up)},
    {"\x1b[6~", key(KeyName::page_down)},
    {"\x1b[7~", key(KeyName::home)},
    {"\x1b[8~", key(KeyName::end)},
    // Function keys.
    {"\x1bOP", function_key(1)}, {"\x1bOQ", function_key(2)},
    {"\x1bOR", function_key(3)}, {"\x1bOS", function_key(4)},
    {"\x1b[[A", function_key(1)}, {"\x1b[[B", function_key(2)}, {"\x1b[[C", function_key(3)},
    {"\x1b[[D", function_key(4)}, {"\x1b[[E", function_key(5)},
    {"\x1b[11~", function_key(1)}, {"\x1b[12~", function_key(2)},
    {"\x1b[13~", function_key(3)}, {"\x1b[14~", function_key(4)},
    {"\x1b[15~", function_key(5)}, {"\x1b[17~", function_key(6)},
    {"\x1b[18~", function_key(7)}, {"\x1b[19~", function_key(8)},
    {"\x1b[20~", function_key(9)}, {"\x1b[21~", function_key(10)},
    {"\x1b[23~", function_key(11)}, {"\x1b[24~", function_key(12)},
    // Ctrl combinations, xterm modifier form (modifier 5 is Ctrl).
    {"\x1b[1;5D", key(KeyName::ctrl_left)},
    {"\x1b[1;5C", key(KeyName::ctrl_right)},
    {"\x1b[1;5H", key(KeyName::ctrl_home)},
    {"\x1b[1;5F", key(KeyName::ctrl_end)},
    {"\x1b[1;5~", key(KeyName::ctrl_home)},
    {"\x1b[4;5~", key(KeyName::ctrl_end)},
    {"\x1b[6;5~", key(KeyName::ctrl_page_down)},
    // Older xterms: the modifier without the leading 1.
    {"\x1b[5D", key(KeyName::ctrl_left)},  {"\x1b[5C", key(KeyName::ctrl_right)},
    {"\x1bO5D", key(KeyName::ctrl_left)},  {"\x1bO5C", key(KeyName::ctrl_right)},
    // rxvt: Ctrl+cursor as SS3 lower case, Ctrl+editing keys end in '^'.
    {"\x1bOd", key(KeyName::ctrl_left)},
    {"\x1bOc", key(KeyName::ctrl_right)},
    {"\x1b[1^", key(KeyName::ctrl_home)},
    {"\x1b[7^", key(KeyName::ctrl_home)},
    {"\x1b[4^", key(KeyName::ctrl_end)},
    {"\x1b[8^", key(KeyName::ctrl_end)},
    {"\x1b[6^", key(KeyName::ctrl_page_down)},
    // The numeric keypad in application mode: the characters on its keys.
    {"\x1bOM", character_key(13)},
    {"\x1bOX", character_key('=')},
    {"\x1bOj", character_key('*')}, {"\x1bOk", character_key('+')},
    {"\x1bOl", character_key(',')}, {"\x1bOm", character_key('-')},
    {"\x1bOn", character_key('.')}, {"\x1bOo", character_key('/')},
    {"\x1bOp", character_key('0')}, {"\x1bOq", character_key('1')},
    {"\x1bOr", character_key('2')}, {"\x1bOs", character_key('3')},
    {"\x1bOt", character_key('4')}, {"\x1bOu", character_key('5')},
    {"\x1bOv", character_key('6')}, {"\x1bOw", character_key('7')},
    {"\x1bOx", character_key('8')}, {"\x1bOy", character_key('9')},
};
    // clang-format on
    return sequences;
}

bool is_structured(std::string_view sequence) {
    return sequence.size() >= 2 && byte_at(sequence, 0) == esc &&
           (sequence[1] == '[' || sequence[1] == 'O');
}

}  // namespace

DecoderTime escape_timeout_from(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') {
        return default_escape_timeout;
    }
    // Counted only up to just past the cap, so no number of digits overflows.
    const std::int64_t past_cap = max_escape_timeout.count() + 1;
    std::int64_t count = 0;
    for (const char* digit = escdelay; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return default_escape_timeout;
        }
        count = std::min(count * 10 + (*digit - '0'), past_cap);
    }
    return std::min(DecoderTime{count}, max_escape_timeout);
}

namespace {

// The erase character, or 0 where its code is needed for sequences or is
// part of a UTF-8 character.
std::uint8_t usable_erase_character(std::uint8_t erase) { return erase == esc || erase >= 0x80 ? 0 : erase; }

// The suspend character, or 0 where its code keeps another meaning.
std::uint8_t usable_suspend_character(std::uint8_t suspend, std::uint8_t erase) {
    constexpr std::array<std::uint8_t, 6> reserved{0, esc, carriage_return, line_feed, backspace, ctrl_c};
    if (suspend >= 0x80 || suspend == erase || std::find(reserved.begin(), reserved.end(), suspend) != reserved.end()) {
        return 0;
    }
    return suspend;
}

}  // namespace

KeyDecoder::KeyDecoder(const DecoderSettings& settings, const std::vector<KeySequence>& extra_sequences)
    : erase_character_(usable_erase_character(settings.erase_character)),
      suspend_character_(usable_suspend_character(settings.suspend_character, settings.erase_character)),
      escape_timeout_(settings.escape_timeout) {
    for (const KeySequence& sequence : builtin_sequences()) {
        sequences_.emplace(sequence.bytes, sequence.key);
    }
    for (const KeySequence& sequence : extra_sequences) {
        if (sequence.bytes.size() < 2 || byte_at(sequence.bytes, 0) != esc) {
            continue;
        }
        if (is_structured(sequence.bytes)) {
            sequences_.insert_or_assign(sequence.bytes, sequence.key);
            // A terminal whose key sends ESC [ M (scoansi F1) has no X10 mouse reports.
            x10_is_key_ = x10_is_key_ || sequence.bytes == "\x1b[M";
        } else {
            loose_sequences_.push_back(sequence);
        }
    }
}

void KeyDecoder::feed(std::string_view bytes, DecoderTime now) {
    if (bytes.empty()) {
        return;
    }
    expire(now);
    // An ESC that ended its read is the Esc key unless what the next read
    // brings begins a sequence: the Alt key comes in one write with its key.
    if (!held_.empty() && byte_at(held_, held_.size() - 1) == esc) {
        lone_escapes_.push_back(held_.size() - 1);
    }
    held_.append(bytes);
    last_byte_time_ = now;
    decode(false);
}

std::optional<Key> KeyDecoder::next_key(DecoderTime now) {
    expire(now);
    if (ready_.empty()) {
        return std::nullopt;
    }
    const Key front = ready_.front();
    ready_.pop_front();
    return front;
}

bool KeyDecoder::key_ready(DecoderTime now) {
    expire(now);
    return !ready_.empty();
}

std::optional<DecoderTime> KeyDecoder::flush_time() const {
    if (held_.empty() || skipping_ == Skipping::string_body || holding_string()) {
        return std::nullopt;
    }
    return last_byte_time_ + escape_timeout_;
}

void KeyDecoder::clear() {
    held_.clear();
    ready_.clear();
    skipping_ = Skipping::nothing;
    lone_escapes_.clear();
    carriage_return_time_.reset();
}

void KeyDecoder::expire(DecoderTime now) {
    if (now - last_byte_time_ < escape_timeout_) {
        return;
    }
    // A CSI body ends with the timeout; a string goes on until a byte ends it.
    if (skipping_ == Skipping::csi_body) {
        skipping_ = Skipping::nothing;
    }
    if (!held_.empty()) {
        decode(true);
    }
}

// Decodes from the front of the held bytes as far as they go; with at_end,
// nothing more will join them, so everything but a control string is
// decoded.
void KeyDecoder::decode(bool at_end) {
    const std::string_view bytes = held_;
    std::size_t position = 0;
    while (position < bytes.size()) {
        if (skipping_ != Skipping::nothing) {
            if (!skip_overlong(bytes, position)) {
                break;
            }
            continue;
        }
        const bool escape_alone = std::find(lone_escapes_.begin(), lone_escapes_.end(), position) != lone_escapes_.end();
        const Step step = decode_one(bytes.substr(position), at_end, escape_alone);
        if (step.need_more) {
            break;
        }
        take_step(step);
        position += step.length;
        skipping_ = step.skip_after;
    }
    held_.erase(0, position);
    std::erase_if(lone_escapes_, [&](std::size_t at) { return at < position; });
    for (std::size_t& at : lone_escapes_) {
        at -= position;
    }
}

// Passes over one piece of a body too long to hold; false while the byte
// that decides has not come.
bool KeyDecoder::skip_overlong(std::string_view bytes, std::size_t& position) {
    if (skipping_ == Skipping::csi_body) {
        const std::uint8_t byte = byte_at(bytes, position);
        const bool in_body = is_parameter_byte(byte) || is_intermediate_byte(byte);
        if (in_body || is_final_byte(byte)) {
            ++position;
        }
        if (!in_body || ends_csi(byte)) {
            skipping_ = Skipping::nothing;
        }
        return true;
    }
    const StringPiece piece = string_piece(bytes, position);
    if (piece.kind == StringPiece::Kind::undecided) {
        return false;
    }
    if (piece.kind != StringPiece::Kind::body) {
        skipping_ = Skipping::nothing;
    }
    position += piece.length;
    return true;
}

void KeyDecoder::take_step(const Step& step) {
    if (step.cursor_style >= 0) {
        cursor_style_ = step.cursor_style;
    }
    // A report is not typed: it comes between keys without parting them.
    if (step.no_key) {
        return;
    }
    const bool plain_byte = step.length == 1 && step.key.name == KeyName::character;
    const bool ends_the_carriage_return = line_feed_pairs();
    carriage_return_time_.reset();
    if (plain_byte && step.key.code == carriage_return) {
        carriage_return_time_ = last_byte_time_;
    }
    if (plain_byte && step.key.code == line_feed) {
        if (!ends_the_carriage_return) {
            ready_.push_back(character_key(carriage_return));
        }
        return;
    }
    ready_.push_back(step.key);
}

// Whether a line feed decoded now is the second half of a CR LF: it came
// with the carriage return, or within the escape timeout after it.
bool KeyDecoder::line_feed_pairs() const {
    if (!carriage_return_time_) {
        return false;
    }
    const DecoderTime gap = last_byte_time_ - *carriage_return_time_;
    return gap == DecoderTime{0} || gap < escape_timeout_;
}

bool KeyDecoder::holding_string() const {
    return held_.size() >= 2 && byte_at(held_, 0) == esc && is_string_introducer(byte_at(held_, 1));
}

std::optional<int> KeyDecoder::take_cursor_style() {
    const std::optional<int> style = cursor_style_;
    cursor_style_.reset();
    return style;
}

KeyDecoder::Step KeyDecoder::decode_one(std::string_view bytes, bool at_end, bool escape_alone) const {
    const std::uint8_t first = byte_at(bytes, 0);
    if (first == esc) {
        return decode_escape(bytes, at_end, escape_alone);
    }
    if (first < 0x80) {
        return made(1, plain_byte_key(first));
    }
    return decode_utf8(bytes, at_end);
}

KeyDecoder::Step KeyDecoder::decode_escape(std::string_view bytes, bool at_end, bool escape_alone) const {
    if (bytes.size() == 1) {
        return at_end ? made(1, esc_key) : need_more_bytes;
    }
    const std::uint8_t second = byte_at(bytes, 1);
    if (second == '[' && bytes.size() > 2 && bytes[2] == 'M' && !x10_is_key_) {
        return decode_x10_mouse(bytes, at_end);
    }
    if (second == '[' || second == 'O') {
        return decode_structured(bytes, at_end);
    }
    if (is_string_introducer(second) && !begins_loose_sequence(second)) {
        const Step step = decode_control_string(bytes);
        if (step.need_more || step.length > 0) {
            return step;
        }
        return escape_alone ? made(1, esc_key) : made(2, other_key);
    }
    if (escape_alone && !begins_loose_sequence(second)) {
        return made(1, esc_key);
    }
    if (second == esc) {
        return decode_double_escape(bytes, at_end);
    }
    return decode_alt_key(bytes, at_end);
}

// ESC [ or ESC O, its parameters and its final byte.
KeyDecoder::Step KeyDecoder::decode_structured(std::string_view bytes, bool at_end) const {
    const Extent extent = byte_at(bytes, 1) == '[' ? csi_extent(bytes) : ss3_extent(bytes);
    if (!extent.complete) {
        return at_end ? made(bytes.size(), other_key) : need_more_bytes;
    }
    Step step = made(extent.length, sequence_key(bytes.substr(0, extent.length)));
    step.skip_after = extent.overlong ? Skipping::csi_body : Skipping::nothing;
    return step;
}

// ESC ESC [ ... is Alt with a cursor or function key (rxvt); any other
// ESC ESC is the Esc key pressed twice.
KeyDecoder::Step KeyDecoder::decode_double_escape(std::string_view bytes, bool at_end) const {
    if (bytes.size() == 2) {
        return at_end ? made(1, esc_key) : need_more_bytes;
    }
    const std::uint8_t third = byte_at(bytes, 2);
    if (third != '[' && third != 'O') {
        return made(1, esc_key);
    }
    Step inner = decode_escape(bytes.substr(1), at_end, false);
    if (inner.need_more) {
        return inner;
    }
    if (inner.no_key) {
        return made(1, esc_key);  // Esc, then a mouse report
    }
    inner.length += 1;
    inner.key = other_key;
    return inner;
}

bool KeyDecoder::begins_loose_sequence(std::uint8_t second) const {
    return std::any_of(loose_sequences_.begin(), loose_sequences_.end(),
                       [&](const KeySequence& sequence) { return byte_at(sequence.bytes, 1) == second; });
}

// ESC and one more key: a loose extra sequence, or Alt with that key.
KeyDecoder::Step KeyDecoder::decode_alt_key(std::string_view bytes, bool at_end) const {
    std::size_t best_length = 0;
    Key best{};
    for (const KeySequence& sequence : loose_sequences_) {
        const std::string_view candidate = sequence.bytes;
        if (!at_end && candidate.size() > bytes.size() && candidate.starts_with(bytes)) {
            return need_more_bytes;
        }
        if (bytes.starts_with(candidate) && candidate.size() > best_length) {
            best_length = candidate.size();
            best = sequence.key;
        }
    }
    if (best_length > 0) {
        return made(best_length, best);
    }
    if (byte_at(bytes, 1) < 0x80) {
        return made(2, other_key);
    }
    const Step character = decode_utf8(bytes.substr(1), at_end);
    if (character.need_more) {
        return character;
    }
    return made(character.length + 1, other_key);
}

Key KeyDecoder::plain_byte_key(std::uint8_t byte) const {
    if (byte == 0) {
        return other_key;
    }
    if (byte == backspace || (erase_character_ != 0 && byte == erase_character_)) {
        return character_key(backspace);
    }
    if (suspend_character_ != 0 && byte == suspend_character_) {
        return key(KeyName::suspend);
    }
    return character_key(byte);
}

Key KeyDecoder::sequence_key(std::string_view sequence) const {
    const auto found = sequences_.find(sequence);
    return found == sequences_.end() ? other_key : found->second;
}

}  // namespace platform
