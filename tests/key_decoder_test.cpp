/*
 * Feeds byte strings to the key decoder at made-up times and compares the keys that come out with
 * the expected ones. The caller passes the time to each feed and read, so timeouts are tested to
 * the millisecond without sleeping. A table of cases runs three ways: in the listed pieces, one
 * byte at a time and in a single read, since the split must not change the keys. Separate tests
 * cover what the table cannot express: exact timeout limits, the erase character, the terminal's
 * cursor-style answer, extra sequences, clearing and random input.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace platform {
// Readable failure messages.
void PrintTo(const Key& key, std::ostream* out) {
    *out << "{" << static_cast<int>(key.name) << "," << static_cast<int>(key.code) << "}";
}
}  // namespace platform

namespace {

using platform::DecoderTime;
using platform::Key;
using platform::KeyDecoder;
using platform::KeyName;
using platform::KeySequence;

// Keys known by name alone carry code 0, while character and function keys put their code or
// number there.
constexpr Key named(KeyName name) { return Key{name, 0}; }
// Expected codes are code page 437 values, not Unicode: e acute, sent as the UTF-8 bytes C3 A9, is
// expected as 130.
constexpr Key ch(std::uint8_t code) { return platform::character_key(code); }
constexpr Key fn(std::uint8_t number) { return Key{KeyName::function, number}; }
constexpr Key other = named(KeyName::other);
// The Esc key is reported as an ordinary character key with code 27, not under a name of its own.
constexpr Key esc = ch(27);

constexpr DecoderTime ms(long count) { return DecoderTime{count}; }

// Every key the decoder yields at `now`.
std::vector<Key> drain(KeyDecoder& decoder, DecoderTime now) {
    // Reading stops at the first empty result, which means that nothing is ready at `now`, not
    // that nothing is held. Draining again with a later time can release bytes that were waiting
    // for the timeout.
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.next_key(now)) {
        keys.push_back(*key);
    }
    return keys;
}

struct DecodeCase {
    const char* name;
    std::vector<std::string> feeds;  // each feed 1 ms after the one before
    bool timeout;                    // then let the Esc timeout pass
    std::vector<Key> keys;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name and not by a dump of its raw escape bytes.
void PrintTo(const DecodeCase& test, std::ostream* out) { *out << test.name; }

// The clock steps to 1 ms before the first feed and by 1 ms for each one after it. The timeout
// counts from the last byte, so it cannot pass between feeds, even for the 44-byte overlong case
// fed a byte at a time. Keys are drained after every feed, so a key released too early from half a
// sequence shows up as a wrong result.
std::vector<Key> run_case(const DecodeCase& test, KeyDecoder& decoder) {
    long now = 0;
    std::vector<Key> keys;
    for (const std::string& bytes : test.feeds) {
        decoder.feed(bytes, ms(++now));
        for (const Key& key : drain(decoder, ms(now))) {
            keys.push_back(key);
        }
    }
    if (test.timeout) {
        // This is the earliest moment at which held bytes may be given up: the time of the last
        // feed plus exactly the timeout.
        for (const Key& key : drain(decoder, ms(now) + platform::escape_timeout)) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::string all_bytes(const DecodeCase& test) {
    std::string bytes;
    for (const std::string& feed : test.feeds) {
        bytes += feed;
    }
    return bytes;
}

// Keep this above decode_cases: objects in one source file are initialised from top to bottom, and
// the table copies the string. The 40 digits make the sequence too long to decode, "A" ends it,
// and "b" shows that ordinary decoding starts again directly after.
const std::string overlong_csi = "\x1b[" + std::string(40, '1') + "Ab";

// clang-format off
const std::vector<DecodeCase> decode_cases{
    // Cursor keys, normal and application mode.
    {"csi up", {"\x1b[A"}, false, {named(KeyName::up)}},
    {"csi down", {"\x1b[B"}, false, {named(KeyName::down)}},
    {"csi right", {"\x1b[C"}, false, {named(KeyName::right)}},
    {"csi left", {"\x1b[D"}, false, {named(KeyName::left)}},
    {"ss3 up", {"\x1bOA"}, false, {named(KeyName::up)}},
    {"ss3 down", {"\x1bOB"}, false, {named(KeyName::down)}},
    {"ss3 right", {"\x1bOC"}, false, {named(KeyName::right)}},
    {"ss3 left", {"\x1bOD"}, false, {named(KeyName::left)}},
    // Home and End in every form.
    {"csi home", {"\x1b[H"}, false, {named(KeyName::home)}},
    {"csi end", {"\x1b[F"}, false, {named(KeyName::end)}},
    {"ss3 home", {"\x1bOH"}, false, {named(KeyName::home)}},
    {"ss3 end", {"\x1bOF"}, false, {named(KeyName::end)}},
    {"vt220 home 1~", {"\x1b[1~"}, false, {named(KeyName::home)}},
    {"vt220 end 4~", {"\x1b[4~"}, false, {named(KeyName::end)}},
    {"rxvt home 7~", {"\x1b[7~"}, false, {named(KeyName::home)}},
    {"rxvt end 8~", {"\x1b[8~"}, false, {named(KeyName::end)}},
    // The rest of the editing keypad.
    {"insert", {"\x1b[2~"}, false, {named(KeyName::insert)}},
    {"delete", {"\x1b[3~"}, false, {named(KeyName::delete_key)}},
    {"page up", {"\x1b[5~"}, false, {named(KeyName::page_up)}},
    {"page down", {"\x1b[6~"}, false, {named(KeyName::page_down)}},
    // Function keys.
    {"F1 ss3", {"\x1bOP"}, false, {fn(1)}},
    {"F2 ss3", {"\x1bOQ"}, false, {fn(2)}},
    {"F3 ss3", {"\x1bOR"}, false, {fn(3)}},
    {"F4 ss3", {"\x1bOS"}, false, {fn(4)}},
    {"F1 linux", {"\x1b[[A"}, false, {fn(1)}},
    {"F3 linux", {"\x1b[[C"}, false, {fn(3)}},
    {"F5 linux", {"\x1b[[E"}, false, {fn(5)}},
    {"F1 11~", {"\x1b[11~"}, false, {fn(1)}},
    {"F4 14~", {"\x1b[14~"}, false, {fn(4)}},
    {"F5 15~", {"\x1b[15~"}, false, {fn(5)}},
    {"F6 17~", {"\x1b[17~"}, false, {fn(6)}},
    {"F7 18~", {"\x1b[18~"}, false, {fn(7)}},
    {"F8 19~", {"\x1b[19~"}, false, {fn(8)}},
    {"F9 20~", {"\x1b[20~"}, false, {fn(9)}},
    {"F10 21~", {"\x1b[21~"}, false, {fn(10)}},
    {"F11 23~", {"\x1b[23~"}, false, {fn(11)}},
    {"F12 24~", {"\x1b[24~"}, false, {fn(12)}},
    // Ctrl combinations: xterm modifier form, older xterm, rxvt.
    {"ctrl left", {"\x1b[1;5D"}, false, {named(KeyName::ctrl_left)}},
    {"ctrl right", {"\x1b[1;5C"}, false, {named(KeyName::ctrl_right)}},
    {"ctrl home", {"\x1b[1;5H"}, false, {named(KeyName::ctrl_home)}},
    {"ctrl end", {"\x1b[1;5F"}, false, {named(KeyName::ctrl_end)}},
    {"ctrl page down", {"\x1b[6;5~"}, false, {named(KeyName::ctrl_page_down)}},
    {"ctrl left old xterm", {"\x1b[5D"}, false, {named(KeyName::ctrl_left)}},
    {"ctrl right old xterm ss3", {"\x1bO5C"}, false, {named(KeyName::ctrl_right)}},
    {"rxvt ctrl left", {"\x1bOd"}, false, {named(KeyName::ctrl_left)}},
    {"rxvt ctrl right", {"\x1bOc"}, false, {named(KeyName::ctrl_right)}},
    {"rxvt ctrl home", {"\x1b[7^"}, false, {named(KeyName::ctrl_home)}},
    {"rxvt ctrl end", {"\x1b[8^"}, false, {named(KeyName::ctrl_end)}},
    {"rxvt ctrl page down", {"\x1b[6^"}, false, {named(KeyName::ctrl_page_down)}},
    // Other modified keys are keys without a meaning here.
    {"shift tab", {"\x1b[Z"}, false, {other}},
    {"shift left", {"\x1b[1;2D"}, false, {other}},
    {"alt left", {"\x1b[1;3D"}, false, {other}},
    {"ctrl up", {"\x1b[1;5A"}, false, {other}},
    {"ctrl F1", {"\x1b[1;5P"}, false, {other}},
    {"ctrl F5", {"\x1b[15;5~"}, false, {other}},
    {"ctrl delete", {"\x1b[3;5~"}, false, {other}},
    {"shift F3 rxvt", {"\x1b[25~"}, false, {other}},
    {"rxvt ctrl page up", {"\x1b[5^"}, false, {other}},
    {"rxvt shift insert", {"\x1b[2$"}, false, {other}},
    {"rxvt ctrl up", {"\x1bOa"}, false, {other}},
    {"modifyOtherKeys", {"\x1b[27;5;9~"}, false, {other}},
    {"sgr mouse report", {"\x1b[<0;10;5M"}, false, {other}},
    {"paste start marker", {"\x1b[200~"}, false, {other}},
    // The keypad in application mode.
    {"keypad 0", {"\x1bOp"}, false, {ch('0')}},
    {"keypad 9", {"\x1bOy"}, false, {ch('9')}},
    {"keypad point", {"\x1bOn"}, false, {ch('.')}},
    {"keypad minus", {"\x1bOm"}, false, {ch('-')}},
    {"keypad enter", {"\x1bOM"}, false, {ch(13)}},
    {"keypad star", {"\x1bOj"}, false, {ch('*')}},
    {"keypad plus", {"\x1bOk"}, false, {ch('+')}},
    {"keypad slash", {"\x1bOo"}, false, {ch('/')}},
    {"keypad enter then line feed", {"\x1bOM\n"}, false, {ch(13), ch(13)}},
    // Line ends: a line feed is Enter, and nothing directly after CR.
    {"cr lf is one enter", {"\r\n"}, false, {ch(13)}},
    {"cr lf split", {"\r", "\n"}, false, {ch(13)}},
    {"lf lf", {"\n\n"}, false, {ch(13), ch(13)}},
    {"cr cr lf", {"\r\r\n"}, false, {ch(13), ch(13)}},
    {"lf cr", {"\n\r"}, false, {ch(13), ch(13)}},
    {"ctrl j ends typed text", {"12\n"}, false, {ch('1'), ch('2'), ch(13)}},
    {"lf after a letter after cr", {"\ra\n"}, false, {ch(13), ch('a'), ch(13)}},
    // The terminal's cursor-style answer is no key, wherever it comes.
    {"cursor style answer", {"\x1bP1$r2 q\x1b\\"}, false, {}},
    {"invalid request answer", {"\x1bP0$r\x1b\\"}, false, {}},
    {"answer ending in bel", {"\x1bP1$r4 q\a"}, false, {}},
    {"answer ending in 8-bit st", {"\x1bP1$r4 q\x9c"}, false, {}},
    {"answer between letters", {"a\x1bP1$r5 q\x1b\\b"}, false, {ch('a'), ch('b')}},
    {"answer in pieces", {"\x1bP", "1$", "r6", " q\x1b", "\\"}, false, {}},
    {"answer cut by a key", {"\x1bP1$r2\x1b[A"}, false, {named(KeyName::up)}},
    {"answer cut by a control code", {"\x1bP1$r2\r"}, false, {ch(13)}},
    {"alt shift p", {"\x1bPx"}, false, {other, ch('x')}},
    {"alt shift p then digit", {"\x1bP1x"}, false, {other, ch('1'), ch('x')}},
    // Alt combinations: consumed whole.
    {"alt letter", {"\x1bx"}, false, {other}},
    {"alt enter", {"\x1b\r"}, false, {other}},
    {"alt bracket then letter", {"\x1b[", "x"}, false, {other}},
    {"alt up rxvt", {"\x1b\x1b[A"}, false, {other}},
    {"alt F1 rxvt", {"\x1b\x1bOP"}, false, {other}},
    {"alt e acute", {"\x1b\xc3\xa9"}, false, {other}},
    {"esc then alt letter", {"\x1b\x1bx"}, false, {esc, other}},
    // Sequences among typed characters.
    {"keys between letters", {"a\x1b[Ab\x1b[3~c"}, false, {ch('a'), named(KeyName::up), ch('b'), named(KeyName::delete_key), ch('c')}},
    {"unknown sequence then digit", {"\x1b[99z5"}, false, {other, ch('5')}},
    {"sequence cut by a control code", {"\x1b[1\r"}, false, {other, ch(13)}},
    {"overlong sequence is one key", {overlong_csi}, false, {other, ch('b')}},
    {"ss3 cut by a control code", {"\x1bO\r"}, false, {other, ch(13)}},
    {"old xterm shift F1", {"\x1bO2P"}, false, {other}},
    {"linux prefix cut by a control code", {"\x1b[[\r"}, false, {other, ch(13)}},
    // Split across reads.
    {"split after esc", {"\x1b", "[A"}, false, {named(KeyName::up)}},
    {"split after bracket", {"\x1b[", "1;5D"}, false, {named(KeyName::ctrl_left)}},
    {"split after semicolon", {"\x1b[1;", "5D"}, false, {named(KeyName::ctrl_left)}},
    {"split ss3", {"\x1bO", "P"}, false, {fn(1)}},
    {"split linux F2", {"\x1b[[", "B"}, false, {fn(2)}},
    {"split between letters", {"a\x1b", "[Bz"}, false, {ch('a'), named(KeyName::down), ch('z')}},
    {"split in three", {"\x1b", "[2", "4~"}, false, {fn(12)}},
    {"split utf-8", {"\xc3", "\xa9"}, false, {ch(130)}},
    {"split 3-byte utf-8", {"\xe2\x8c", "\x82"}, false, {ch(127)}},
    {"split alt up", {"\x1b\x1b", "[A"}, false, {other}},
    // Timeout: what is held is flushed.
    {"lone esc", {"\x1b"}, true, {esc}},
    {"esc esc", {"\x1b\x1b"}, true, {esc, esc}},
    {"esc after letters", {"ab\x1b"}, true, {ch('a'), ch('b'), esc}},
    {"esc bracket cut short", {"\x1b["}, true, {other}},
    {"ss3 cut short", {"\x1bO"}, true, {other}},
    {"parameters cut short", {"\x1b[1;"}, true, {other}},
    {"alt with half a character", {"\x1b\xc3"}, true, {other}},
    {"half a character", {"\xe2\x82"}, true, {other}},
    // Characters and control codes.
    {"letters", {"Az"}, false, {ch('A'), ch('z')}},
    {"ctrl a", {"\x01"}, false, {ch(1)}},
    {"ctrl c", {"\x03"}, false, {ch(3)}},
    {"backspace 8", {"\x08"}, false, {ch(8)}},
    {"erase 127", {"\x7f"}, false, {ch(8)}},
    {"tab", {"\t"}, false, {ch(9)}},
    {"line feed", {"\n"}, false, {ch(13)}},
    {"enter", {"\r"}, false, {ch(13)}},
    {"ctrl backslash to ctrl minus", {"\x1c\x1d\x1e\x1f"}, false, {ch(28), ch(29), ch(30), ch(31)}},
    {"nul", {std::string(1, '\0')}, false, {other}},
    // UTF-8.
    {"e acute", {"\xc3\xa9"}, false, {ch(130)}},
    {"pound", {"\xc2\xa3"}, false, {ch(156)}},
    {"omega", {"\xce\xa9"}, false, {ch(234)}},
    {"double frame piece", {"\xe2\x95\x94"}, false, {ch(201)}},
    {"no-break space", {"\xc2\xa0"}, false, {ch(255)}},
    {"euro has no code", {"\xe2\x82\xac"}, false, {other}},
    {"emoji has no code", {"\xf0\x9f\x98\x80"}, false, {other}},
    {"stray continuation", {"\x80"}, false, {other}},
    {"invalid byte ff", {"\xff"}, false, {other}},
    {"8-bit csi", {"\x9b" "A"}, false, {other, ch('A')}},
    {"lead then ascii", {"\xc3("}, false, {other, ch('(')}},
    {"half character then letter", {"\xe2\x82" "A"}, false, {other, ch('A')}},
    {"overlong slash", {"\xc0\xaf"}, false, {other, other}},
    {"surrogate", {"\xed\xa0\x80"}, false, {other, other, other}},
    {"above U+10FFFF", {"\xf4\x90\x80\x80"}, false, {other, other, other, other}},
};
// clang-format on

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// 127 is passed as the erase character, which is why the table expects byte 127 to arrive as code
// 8.
TEST_P(DecodeTable, YieldsTheKeys) {
    KeyDecoder decoder(127);
    EXPECT_EQ(run_case(GetParam(), decoder), GetParam().keys);
    // Matching keys are not enough: a byte still waiting for the timeout would surface later as an
    // extra key.
    EXPECT_FALSE(decoder.flush_time().has_value()) << "bytes left held";
}

// However the bytes are split, the keys are the same.
TEST_P(DecodeTable, SameKeysFedOneByteAtATime) {
    // The copy keeps the name, the timeout flag and the expected keys; only the feeds are
    // replaced.
    DecodeCase bytewise = GetParam();
    bytewise.feeds.clear();
    for (char byte : all_bytes(GetParam())) {
        // Builds a string of one char by count, so the NUL case is kept as a real byte.
        bytewise.feeds.emplace_back(1, byte);
    }
    KeyDecoder decoder(127);
    EXPECT_EQ(run_case(bytewise, decoder), GetParam().keys);
}

// The opposite extreme: cases listed in several pieces arrive at once, so the decoder must find
// the ends of keys without help from the ends of reads.
TEST_P(DecodeTable, SameKeysFedInOneRead) {
    DecodeCase whole = GetParam();
    whole.feeds = {all_bytes(GetParam())};
    KeyDecoder decoder(127);
    EXPECT_EQ(run_case(whole, decoder), GetParam().keys);
}

// GoogleTest takes only letters, digits and underscores in these names, so "vt220 home 1~" becomes
// "vt220_home_1_". The results must also be unique, so two cases must not differ in punctuation or
// spaces alone.
std::string case_name(const ::testing::TestParamInfo<DecodeCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, DecodeTable, ::testing::ValuesIn(decode_cases), case_name);

// The limit is inclusive: Esc fed at 1000 ms is still held at 1049 and comes out at 1050.
// key_ready, next_key and flush_time must agree on that moment, since a caller may sleep until
// flush_time and then expect a key.
TEST(KeyDecoderTimeout, LoneEscIsHeldUntilTheTimeoutPasses) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(1000));
    EXPECT_EQ(decoder.flush_time(), ms(1050));
    EXPECT_FALSE(decoder.key_ready(ms(1049)));
    EXPECT_EQ(decoder.next_key(ms(1049)), std::nullopt);
    EXPECT_TRUE(decoder.key_ready(ms(1050)));
    EXPECT_EQ(decoder.next_key(ms(1050)), esc);
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
}

// The second feed comes 49 ms after the first, just inside the limit. Reading only at 200 ms shows
// that the arrival times decide, not the moment when the keys are fetched.
TEST(KeyDecoderTimeout, BytesWithinTheTimeoutCompleteTheSequence) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(0));
    decoder.feed("[A", ms(49));
    EXPECT_EQ(drain(decoder, ms(200)), std::vector<Key>{named(KeyName::up)});
}

// One millisecond later than the test above, and the Esc is a key by itself. Nothing was read in
// between, so the feed itself has to notice that the held byte has expired before it takes the new
// ones.
TEST(KeyDecoderTimeout, BytesAfterTheTimeoutStartAfresh) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(0));
    decoder.feed("[A", ms(50));
    EXPECT_EQ(drain(decoder, ms(50)), (std::vector<Key>{esc, ch('['), ch('A')}));
}

// The digit at 40 ms restarts the wait, so the flush is due at 40 + 50 = 90 ms and not at 50. The
// unfinished sequence then comes out as one key, not as its separate characters.
TEST(KeyDecoderTimeout, CountsFromTheLastByte) {
    KeyDecoder decoder;
    decoder.feed("\x1b[", ms(0));
    decoder.feed("1", ms(40));
    EXPECT_EQ(decoder.flush_time(), ms(90));
    EXPECT_EQ(decoder.next_key(ms(89)), std::nullopt);
    EXPECT_EQ(drain(decoder, ms(90)), std::vector<Key>{other});
}

// Esc followed by a letter is complete when the letter arrives, so the key is ready at 10 ms and
// no flush remains scheduled.
TEST(KeyDecoderTimeout, AltLetterNeedsNoTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(0));
    decoder.feed("q", ms(10));
    EXPECT_EQ(decoder.next_key(ms(10)), other);
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
}

// After an overlong sequence the decoder goes on skipping its remaining bytes. A pause longer than
// the timeout has to end that, or the digits typed at 100 ms would be swallowed as more
// parameters.
TEST(KeyDecoderTimeout, OverlongSkipEndsAtTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b[" + std::string(40, '1'), ms(0));
    decoder.feed("12", ms(100));
    EXPECT_EQ(drain(decoder, ms(100)), (std::vector<Key>{other, ch('1'), ch('2')}));
}

// Byte 127 turns into Backspace only when it is the configured erase character. With 8 configured
// it stays character 127.
TEST(KeyDecoderErase, EraseCharacterEightLeaves127AsACharacter) {
    KeyDecoder decoder(8);
    decoder.feed("\x08\x7f", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(127)}));
}

// The configured byte is added to byte 8 and does not replace it, so 0x17 and 0x08 both give code
// 8.
TEST(KeyDecoderErase, OtherEraseCharacterIsBackspaceToo) {
    KeyDecoder decoder(0x17);  // stty erase ^W
    decoder.feed("\x17\x08\x7f", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(8), ch(127)}));
}

// Zero means that no erase character is set, so a NUL byte must still decode as `other` and not as
// Backspace. The explicit length 3 keeps that NUL in the string.
TEST(KeyDecoderErase, DisabledEraseCharacter) {
    KeyDecoder decoder(0);
    decoder.feed(std::string("\x7f\x08\0", 3), ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(127), ch(8), other}));
}

// If 27 were honoured as the erase character, each escape sequence would begin with a Backspace
// and the cursor keys would be lost.
TEST(KeyDecoderErase, EscAsEraseCharacterIsIgnored) {
    KeyDecoder decoder(27);
    decoder.feed("\x1b[A", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{named(KeyName::up)});
}

// ---- The cursor-style answer -------------------------------------------------

// The answer, then typed keys, split at every place: always the typed keys
// alone, and the style. Once ESC P has come the rest may come late; a lone
// ESC is still the Esc key after the timeout, so the rest follows it in time.
TEST(KeyDecoderCursorStyle, SplitAnywhereAndSlowIsNeverAKey) {
    const std::string bytes = "a\x1bP1$r3 q\x1b\\b\r";
    // Index 2 splits between ESC and P, the one place where the first piece ends in an ESC that
    // could be the Esc key. That split uses a gap of 10 ms, inside the timeout; the others wait
    // 1000 ms.
    const std::size_t after_lone_esc = 2;
    // Splits run from 1 to 12 of the 13 bytes, so both pieces always hold something.
    for (std::size_t split = 1; split < bytes.size(); ++split) {
        const long gap = split == after_lone_esc ? 10 : 1000;
        KeyDecoder decoder;
        decoder.feed(bytes.substr(0, split), ms(0));
        // With the long gap this drain is at 500 ms, ten times the timeout, so a partial answer
        // treated like an ordinary sequence would leak keys here.
        std::vector<Key> keys = drain(decoder, ms(gap / 2));
        decoder.feed(bytes.substr(split), ms(gap));
        for (const Key& key : drain(decoder, ms(gap + 1000))) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, (std::vector<Key>{ch('a'), ch('b'), ch(13)})) << "split at " << split;
        EXPECT_EQ(decoder.take_cursor_style(), 3) << "split at " << split;
        // Taking the style also clears it, so one answer is reported once.
        EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
    }
}

// No answer at all: typed keys, Alt+P among them, give no style.
TEST(KeyDecoderCursorStyle, NoAnswerNoStyle) {
    KeyDecoder decoder;
    decoder.feed("ab\x1bPq\x1b\\\r", ms(0));
    EXPECT_EQ(drain(decoder, ms(100)), (std::vector<Key>{ch('a'), ch('b'), other, ch('q'), other, ch(13)}));
    EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
}

// A started answer is the exception to the timeout: it stays held for 2 seconds here, and
// flush_time stays empty so that a caller is not woken for nothing. Style 0 is a real result and
// must stay distinct from no answer.
TEST(KeyDecoderCursorStyle, AStartedAnswerIsHeldPastTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1bP1$r", ms(0));
    EXPECT_FALSE(decoder.key_ready(ms(1000)));
    EXPECT_EQ(decoder.flush_time(), std::nullopt) << "no wake-up for an answer still coming";
    decoder.feed("0 q\x1b\\", ms(2000));
    EXPECT_TRUE(drain(decoder, ms(2000)).empty());
    EXPECT_EQ(decoder.take_cursor_style(), 0);
}

TEST(KeyDecoderCursorStyle, OnlyAValidAnswerGivesAStyle) {
    const std::vector<std::string> answers = {
        "\x1bP0$r\x1b\\",        // invalid request
        "\x1bP0$r2 q\x1b\\",     // status 0: not valid
        "\x1bP1$r9 q\x1b\\",     // no such style
        "\x1bP1$r0;1m\x1b\\",    // an answer to another request
        "\x1bP1$r2 q\x1b[A",     // cut short
    };
    for (const std::string& answer : answers) {
        // A fresh decoder for each answer keeps a style or held bytes from one case out of the
        // next.
        KeyDecoder decoder;
        decoder.feed(answer, ms(0));
        // The keys are dropped on purpose; the drain only lets 100 ms pass, so that the style is
        // asked for after everything has been decoded.
        drain(decoder, ms(100));
        EXPECT_EQ(decoder.take_cursor_style(), std::nullopt) << ::testing::PrintToString(answer);
    }
}

// An answer that never ends must not be collected without limit. Some of the 1000 digits are
// swallowed, and whatever comes out after the decoder gives up must be plain 7s. The exact limit
// is left open, so it can change without touching this test.
TEST(KeyDecoderCursorStyle, AFloodIsBoundedAndNothingStaysHeld) {
    KeyDecoder decoder;
    decoder.feed("\x1bP1$r" + std::string(1000, '7'), ms(0));
    const std::vector<Key> keys = drain(decoder, ms(100));
    EXPECT_LT(keys.size(), 1000U);
    for (const Key& key : keys) {
        EXPECT_EQ(key, ch('7'));
    }
    EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
}

// Without the extra entries ESC O D is Left and ESC [25~ is `other`. The final ESC [D shows that
// built-in sequences that were not overridden still work.
TEST(KeyDecoderExtraSequences, OverrideBuiltInOnes) {
    KeyDecoder decoder(127, {{"\x1bOD", named(KeyName::ctrl_left)}, {"\x1b[25~", fn(11)}});
    decoder.feed("\x1bOD\x1b[25~\x1b[D", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)),
              (std::vector<Key>{named(KeyName::ctrl_left), fn(11), named(KeyName::left)}));
}

// Extra sequences need not have the CSI or SS3 form. ESC D matches at once, ESC E matches nothing
// and is an Alt key, and ESC X is held because ESC X Y might follow. Fed again at 2 ms without the
// Y, it expires at 2 + 50 = 52 ms as one key.
TEST(KeyDecoderExtraSequences, LooseFormsAreMatchedAndMayBeSplit) {
    KeyDecoder decoder(127, {{"\x1b" "D", named(KeyName::left)}, {"\x1bXY", fn(5)}});
    // The literals are split because D and E are hex digits: written together, "\x1bD" would be
    // read as a single, longer escape.
    decoder.feed("\x1b" "D\x1b" "E\x1bX", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{named(KeyName::left), other}));
    decoder.feed("Y", ms(1));
    EXPECT_EQ(drain(decoder, ms(1)), std::vector<Key>{fn(5)});
    decoder.feed("\x1bX", ms(2));
    EXPECT_EQ(drain(decoder, ms(52)), std::vector<Key>{other});
}

// Bytes 8 and line feed keep their usual meaning, Backspace and Enter, despite the entries that
// claim them. The entry of a lone ESC only has to be accepted by the constructor, as no ESC is fed
// here.
TEST(KeyDecoderExtraSequences, SequencesNotStartingWithEscAreIgnored) {
    KeyDecoder decoder(127, {{"\x08", named(KeyName::left)}, {"\n", named(KeyName::down)}, {"\x1b", fn(1)}});
    decoder.feed("\x08\n", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(13)}));
}

// At the clear, "a" and "b" are decoded but unread and ESC [ is held. The "A" fed afterwards must
// be a letter: had the prefix survived, it would complete the Up key.
TEST(KeyDecoder, ClearForgetsHeldAndDecodedKeys) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[", ms(0));
    decoder.clear();
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
    EXPECT_EQ(drain(decoder, ms(1000)), std::vector<Key>{});
    decoder.feed("A", ms(1001));
    EXPECT_EQ(drain(decoder, ms(1001)), std::vector<Key>{ch('A')});
}

// Everything happens at 0 ms, so the timeout cannot help: a built-in sequence that was also the
// start of another would stay held and fail here. One decoder serves the whole loop, so bytes left
// over from one sequence would spoil the next.
TEST(KeyDecoder, BuiltInSequencesAllDecodeToTheirKeys) {
    KeyDecoder decoder;
    for (const KeySequence& sequence : platform::builtin_key_sequences()) {
        decoder.feed(sequence.bytes, ms(0));
        // substr(1) drops the leading ESC, so that a failure message does not send a live escape
        // sequence to the terminal.
        EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{sequence.key}) << sequence.bytes.substr(1);
    }
}

// Random bytes in random pieces: every key is well formed, and once the
// timeout has passed nothing is left held.
TEST(KeyDecoder, RandomInputYieldsOnlyWellFormedKeys) {
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may map the numbers differently in another one.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte_value(0, 255);
    std::uniform_int_distribution<int> piece_length(1, 12);
    // Bytes that start, continue or end escape sequences. Uniform random bytes would seldom form
    // one, so about half of the input is drawn from this string.
    const std::string introducers = "\x1b[O;15~^$";
    // The upper bound of the distribution is inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> introducer(0, introducers.size() - 1);
    KeyDecoder decoder;
    long now = 0;
    std::size_t keys = 0;
    for (int piece = 0; piece < 20000; ++piece) {
        std::string bytes;
        for (int i = piece_length(random); i > 0; --i) {
            const bool escape_heavy = byte_value(random) < 128;
            bytes.push_back(static_cast<char>(escape_heavy ? introducers[introducer(random)] : byte_value(random)));
        }
        // About one piece in 16 comes after 60 ms, past the 50 ms timeout; the others follow after
        // 1 ms. Both expired and continued sequences therefore occur.
        now += byte_value(random) < 16 ? 60 : 1;
        decoder.feed(bytes, ms(now));
        for (const Key& key : drain(decoder, ms(now))) {
            ++keys;
            if (key.name == KeyName::character) {
                // A NUL byte decodes to `other`, so a character key with code 0 would be
                // malformed.
                ASSERT_NE(key.code, 0);
            }
            if (key.name == KeyName::function) {
                ASSERT_GE(key.code, 1);
                ASSERT_LE(key.code, 12);
            }
        }
    }
    // 50 ms after the last feed is exactly when an unfinished sequence is due, so no timed flush
    // may remain after this drain.
    drain(decoder, ms(now + 50));
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
    // Guards against an empty pass: had the decoder yielded nothing, none of the checks in the
    // loop would have run.
    EXPECT_GT(keys, 0u);
}

}  // namespace
