/*
 * Raw terminal bytes go into a KeyDecoder at made-up times, and the keys it gives back are
 * compared with expected lists. Time is an argument of each call, so a pause of seconds costs
 * nothing and the exact millisecond of a timeout can be tested. The usual path is feed, then
 * drain, which asks for keys until none is left, then a look at flush_time or take_cursor_style
 * for state that outlives the keys. Tables of cases run through run_case for steady input and
 * keys_with_gap for a pause between two reads. The later tests cover line ends, settings, control
 * strings, mouse reports, the cursor-style answer and extra sequences.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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

using platform::DecoderSettings;
using platform::DecoderTime;
using platform::Key;
using platform::KeyDecoder;
using platform::KeyName;
using platform::KeySequence;

constexpr Key named(KeyName name) { return Key{name, 0}; }
// Codes above 127 in the expected keys follow code page 437, not Unicode: e acute, U+00E9, is 130
// and the omega is 234.
constexpr Key ch(std::uint8_t code) { return platform::character_key(code); }
// The number of a function key travels in the code field, so F12 is {function, 12}.
constexpr Key fn(std::uint8_t number) { return Key{KeyName::function, number}; }
// Stands for input that counts as a keypress but has no meaning here: an Alt combination, an
// unknown sequence, a byte that is not valid UTF-8, or a sequence the timeout cut short.
constexpr Key other = named(KeyName::other);
// Esc has no KeyName of its own in these tests; it is the character key with code 27.
constexpr Key esc = ch(27);

// One type serves as both a moment and a duration, which is why ms(now) + default_escape_timeout
// works and why the same helper fills escape_timeout in the settings.
constexpr DecoderTime ms(long count) { return DecoderTime{count}; }

// Every key the decoder yields at `now`.
std::vector<Key> drain(KeyDecoder& decoder, DecoderTime now) {
    // The time does not move during the loop, so bytes that still wait for more input at `now`
    // stay in the decoder. To see them flushed, a caller drains again with a later time.
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.next_key(now)) {
        keys.push_back(*key);
    }
    return keys;
}

// One row of the main table. The expected keys must hold however the bytes are split, because
// three tests feed each row in three ways; bytes whose meaning depends on the split belong in
// AltCase.
struct DecodeCase {
    const char* name;
    std::vector<std::string> feeds;  // each feed 1 ms after the one before
    bool timeout;                    // then let the Esc timeout pass
    std::vector<Key> keys;
};

// GoogleTest finds this overload by argument type. Without it a failing row would be printed as a
// dump of the object's raw bytes instead of its name.
void PrintTo(const DecodeCase& test, std::ostream* out) { *out << test.name; }

// Drains after each feed, as a program reading a terminal would, so a key that is decided too
// early shows up as a wrong result instead of being mended by the next feed.
std::vector<Key> run_case(const DecodeCase& test, KeyDecoder& decoder) {
    long now = 0;
    std::vector<Key> keys;
    for (const std::string& bytes : test.feeds) {
        // The clock steps before the feed, so reads arrive at 1, 2, 3 ms and so on. Steps of 1 ms
        // keep each read well inside the default timeout of the one before.
        decoder.feed(bytes, ms(++now));
        for (const Key& key : drain(decoder, ms(now))) {
            keys.push_back(key);
        }
    }
    if (test.timeout) {
        // Exactly the moment the last bytes fall due: a single feed at 1 ms is drained again at
        // 101 ms. This fits only a decoder with the default timeout, which is what the callers
        // pass.
        for (const Key& key : drain(decoder, ms(now) + platform::default_escape_timeout)) {
            keys.push_back(key);
        }
    }
    return keys;
}

// Joins the feeds again so that the other tests can split the same input in their own way.
std::string all_bytes(const DecodeCase& test) {
    std::string bytes;
    for (const std::string& feed : test.feeds) {
        bytes += feed;
    }
    return bytes;
}

// ESC [ and 40 digits are more than the decoder keeps of one sequence. The A must still be taken
// as its final byte, so the whole gives one key and only the b is typed. It is defined above the
// table because globals in one source file are initialised from top to bottom and the table copies
// it.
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
    {"alt bracket then letter", {"\x1b[", "x"}, false, {other}},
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
    // Timeout: what is held is flushed.
    {"lone esc", {"\x1b"}, true, {esc}},
    {"esc esc", {"\x1b\x1b"}, true, {esc, esc}},
    {"esc after letters", {"ab\x1b"}, true, {ch('a'), ch('b'), esc}},
    {"esc bracket cut short", {"\x1b["}, true, {other}},
    {"ss3 cut short", {"\x1bO"}, true, {other}},
    {"parameters cut short", {"\x1b[1;"}, true, {other}},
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

// Besides the keys, this checks that no bytes are left waiting for the timeout. Rows with
// `timeout` set have just been flushed, and the others must be complete without it.
TEST_P(DecodeTable, YieldsTheKeys) {
    KeyDecoder decoder;
    EXPECT_EQ(run_case(GetParam(), decoder), GetParam().keys);
    EXPECT_FALSE(decoder.flush_time().has_value()) << "bytes left held";
}

// However the bytes are split, the keys are the same.
TEST_P(DecodeTable, SameKeysFedOneByteAtATime) {
    // Only the feeds are replaced in the copy; the timeout flag stays, so a row such as the lone
    // ESC still gets its flush at the end.
    DecodeCase bytewise = GetParam();
    bytewise.feeds.clear();
    for (char byte : all_bytes(GetParam())) {
        // The count-and-character constructor gives a string of length one even for a NUL byte,
        // which a C string would turn into an empty feed.
        bytewise.feeds.emplace_back(1, byte);
    }
    KeyDecoder decoder;
    EXPECT_EQ(run_case(bytewise, decoder), GetParam().keys);
}

// The opposite extreme: rows written as several reads, such as ESC and then [A, must give the same
// key when everything arrives together.
TEST_P(DecodeTable, SameKeysFedInOneRead) {
    DecodeCase whole = GetParam();
    whole.feeds = {all_bytes(GetParam())};
    KeyDecoder decoder;
    EXPECT_EQ(run_case(whole, decoder), GetParam().keys);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within a suite. "F1 11~" becomes F1_11_, so two rows must differ in more than punctuation.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// Each row becomes three tests, one for each TEST_P of the fixture.
INSTANTIATE_TEST_SUITE_P(Keys, DecodeTable, ::testing::ValuesIn(decode_cases), case_name<DecodeCase>);

// An Alt key comes in one write, ESC and the key together; Esc pressed and
// then a key make two. So the same bytes one read apiece are Esc and then
// the keys, unless what follows the ESC begins a sequence. A string that
// ends with anything but its own terminator was never a reply: its bytes
// are keys.
struct AltCase {
    // Also becomes part of the test name through case_name, so it must stay unique after its
    // spaces turn into underscores.
    const char* name;
    std::string bytes;
    // ESC and the byte after it arrived together, so they make one Alt key, which decodes to
    // `other`.
    std::vector<Key> in_one_read;
    // The same bytes 1 ms apart. The ESC is a key of its own unless the next byte starts a
    // sequence, as in the "alt up rxvt" row: the first ESC is Esc, and the second joins [A to give
    // Up.
    std::vector<Key> byte_by_byte;
};

void PrintTo(const AltCase& test, std::ostream* out) { *out << test.name; }

// In the "answer cut by a key" row, ESC P opens what could be a reply, but ESC [ A arrives before
// any terminator. The string is then undone into its keys: Alt+P, the characters 1 $ r 2, and
// after them Up. The last row has its terminator, so it gives no keys either way.
const std::vector<AltCase> alt_cases{
    {"alt letter", "\x1bx", {other}, {esc, ch('x')}},
    {"alt enter", "\x1b\r", {other}, {esc, ch(13)}},
    {"alt digit", "\x1b" "1", {other}, {esc, ch('1')}},
    {"alt up rxvt", "\x1b\x1b[A", {other}, {esc, named(KeyName::up)}},
    {"alt F1 rxvt", "\x1b\x1bOP", {other}, {esc, fn(1)}},
    {"alt e acute", "\x1b\xc3\xa9", {other}, {esc, ch(130)}},
    {"esc then alt letter", "\x1b\x1bx", {esc, other}, {esc, esc, ch('x')}},
    {"alt with half a character", "\x1b\xc3", {other}, {esc, other}},
    {"answer cut by a key", "\x1bP1$r2\x1b[A", {other, ch('1'), ch('$'), ch('r'), ch('2'), named(KeyName::up)},
     {esc, ch('P'), ch('1'), ch('$'), ch('r'), ch('2'), named(KeyName::up)}},
    {"answer cut by a control code", "\x1bP1$r2\r", {other, ch('1'), ch('$'), ch('r'), ch('2'), ch(13)},
     {esc, ch('P'), ch('1'), ch('$'), ch('r'), ch('2'), ch(13)}},
    {"alt shift p then a letter and enter", "\x1bPx\r", {other, ch('x'), ch(13)}, {esc, ch('P'), ch('x'), ch(13)}},
    {"alt bracket then digit and backspace", "\x1b]9\x7f", {other, ch('9'), ch(8)}, {esc, ch(']'), ch('9'), ch(8)}},
    {"alt underscore cut by esc and a digit", "\x1b_9\x1b" "1", {other, ch('9'), other},
     {esc, ch('_'), ch('9'), esc, ch('1')}},
    {"alt caret then enter", "\x1b^\r", {other, ch(13)}, {esc, ch('^'), ch(13)}},
    {"alt x then enter", "\x1bX5\r", {other, ch('5'), ch(13)}, {esc, ch('X'), ch('5'), ch(13)}},
    {"a reply ended by st stays whole", "\x1b]1\x1b\\", {}, {}},
};

class AltTable : public ::testing::TestWithParam<AltCase> {};

// Both runs let the timeout pass at the end, because some rows finish with bytes still held: in
// "alt with half a character" the lone UTF-8 lead byte is released only by the flush.
TEST_P(AltTable, InOneReadIsAltByteByByteIsEsc) {
    const AltCase& test = GetParam();
    KeyDecoder whole;
    // The key list of the DecodeCase stays empty because run_case does not read it; the expected
    // keys come from the AltCase.
    EXPECT_EQ(run_case(DecodeCase{test.name, {test.bytes}, true, {}}, whole), test.in_one_read);
    DecodeCase bytewise{test.name, {}, true, {}};
    for (char byte : test.bytes) {
        bytewise.feeds.emplace_back(1, byte);
    }
    // A fresh decoder, so that nothing remembered from the run in one read can reach this one.
    KeyDecoder pieces;
    EXPECT_EQ(run_case(bytewise, pieces), test.byte_by_byte);
}

INSTANTIATE_TEST_SUITE_P(Keys, AltTable, ::testing::ValuesIn(alt_cases), case_name<AltCase>);

// Where terminfo says a string introducer or ESC [ M is a key (F1 on vt52
// and on scoansi), it is that key, and what follows it is typed.
TEST(KeyDecoderStrings, AnIntroducerThatIsATerminfoKeyIsThatKey) {
    struct Case {
        std::string key_bytes;
        std::string typed;
    };
    // The third case has exactly three bytes after ESC [ M, the length of an X10 mouse report.
    // Without the extra sequence 123 would be swallowed as coordinates; with it F1 comes out and
    // the digits are typed.
    for (const Case& test : {Case{"\x1bP", "\x1bP9\r"}, Case{"\x1b[M", "\x1b[M9\r"}, Case{"\x1b[M", "\x1b[M123"}}) {
        KeyDecoder decoder(DecoderSettings{}, {KeySequence{test.key_bytes, fn(1)}});
        decoder.feed(test.typed, ms(0));
        std::vector<Key> expected{fn(1)};
        for (char byte : test.typed.substr(test.key_bytes.size())) {
            expected.push_back(ch(byte == '\r' ? 13 : static_cast<std::uint8_t>(byte)));
        }
        // Draining at 1000 ms is far past the timeout, so bytes wrongly held as a sequence would
        // surface here as an extra key or leave typed keys missing.
        EXPECT_EQ(drain(decoder, ms(1000)), expected) << ::testing::PrintToString(test.typed);
    }
}

// Only the known sequences wait for the rest after an ESC read on its own.
TEST(KeyDecoderTimeout, EscThenAKnownSequenceInAnotherReadStillJoins) {
    // With this entry a P after ESC completes a known sequence. Without it, a P in a later read is
    // a typed letter after Esc, as the byte-by-byte rows of alt_cases show.
    platform::KeySequence vt52_f1{"\x1bP", fn(1)};
    for (const std::string& rest : {std::string("[D"), std::string("OP"), std::string("P")}) {
        KeyDecoder decoder(DecoderSettings{}, {vt52_f1});
        decoder.feed("\x1b", ms(0));
        // 90 ms is still inside the default 100 ms, so the held ESC may join what follows.
        decoder.feed(rest, ms(90));
        const Key expected = rest == "[D" ? named(KeyName::left) : fn(1);
        EXPECT_EQ(drain(decoder, ms(90)), std::vector<Key>{expected}) << rest;
    }
}

// Only the timeout changes; the erase and suspend characters keep their defaults.
DecoderSettings with_timeout(long milliseconds) {
    DecoderSettings settings;
    settings.escape_timeout = ms(milliseconds);
    return settings;
}

DecoderSettings with_erase(std::uint8_t erase) {
    DecoderSettings settings;
    settings.erase_character = erase;
    return settings;
}

// Keys of `first`, then of `second` fed `gap` later, then of whatever the
// timeout flushes.
std::vector<Key> keys_with_gap(KeyDecoder& decoder, const std::string& first, long gap, const std::string& second) {
    decoder.feed(first, ms(0));
    // Drains at the last millisecond before the second read. With a gap of 101 a lone ESC is
    // already flushed here, at 100 ms. With a gap of exactly 100 it is still held at 99, and the
    // decoder has to split it off from the arrival time of the second read alone.
    std::vector<Key> keys = drain(decoder, ms(gap - 1));
    decoder.feed(second, ms(gap));
    // Five seconds is more than any timeout used here, the longest being 1000 ms, so everything
    // that a timeout can release is out by now.
    for (const Key& key : drain(decoder, ms(gap + 5000))) {
        keys.push_back(key);
    }
    return keys;
}

// ---- The escape timeout -------------------------------------------------------

struct GapCase {
    const char* name;
    long timeout;  // -1: the default settings
    std::string first;
    long gap;
    std::string second;
    std::vector<Key> keys;
};

void PrintTo(const GapCase& test, std::ostream* out) { *out << test.name; }

// The limit itself counts as passed: with the default of 100 ms, [D joins the ESC at 99 and not at
// 100. Once ESC [ has been flushed it is one `other` key, so a late D is a plain letter.
const std::vector<GapCase> gap_cases{
    {"arrow 70 ms apart", -1, "\x1b", 70, "[D", {named(KeyName::left)}},
    {"arrow 99 ms apart", -1, "\x1b", 99, "[D", {named(KeyName::left)}},
    {"arrow 100 ms apart", -1, "\x1b", 100, "[D", {esc, ch('['), ch('D')}},
    {"arrow 101 ms apart", -1, "\x1b", 101, "[D", {esc, ch('['), ch('D')}},
    {"arrow after the bracket 99 ms", -1, "\x1b[", 99, "D", {named(KeyName::left)}},
    {"arrow after the bracket 101 ms", -1, "\x1b[", 101, "D", {other, ch('D')}},
    {"escdelay 300, 250 ms apart", 300, "\x1b", 250, "[D", {named(KeyName::left)}},
    {"escdelay 300, 301 ms apart", 300, "\x1b", 301, "[D", {esc, ch('['), ch('D')}},
    {"escdelay 1000, 999 ms apart", 1000, "\x1b", 999, "OP", {fn(1)}},
    {"escdelay 20, 70 ms apart", 20, "\x1b", 70, "[D", {esc, ch('['), ch('D')}},
    {"escdelay 20, 19 ms apart", 20, "\x1b", 19, "[D", {named(KeyName::left)}},
    {"escdelay 0 splits at once", 0, "\x1b", 1, "[D", {esc, ch('['), ch('D')}},
};

class EscapeGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(EscapeGap, DecidesBetweenTheKeyAndEscThenKeys) {
    const GapCase& test = GetParam();
    // A negative timeout leaves the settings untouched, so these rows also pin the default value
    // instead of setting it again.
    KeyDecoder decoder(test.timeout < 0 ? DecoderSettings{} : with_timeout(test.timeout));
    EXPECT_EQ(keys_with_gap(decoder, test.first, test.gap, test.second), test.keys);
}

INSTANTIATE_TEST_SUITE_P(Gaps, EscapeGap, ::testing::ValuesIn(gap_cases), case_name<GapCase>);

// Checks the moment of release from both sides: at 1000 + timeout - 1 nothing may come, and at
// 1000 + timeout the Esc key must.
TEST(KeyDecoderTimeout, LoneEscIsHeldUntilTheTimeoutPasses) {
    for (long timeout : {100L, 0L, 20L, 1000L}) {
        KeyDecoder decoder(with_timeout(timeout));
        decoder.feed("\x1b", ms(1000));
        EXPECT_EQ(decoder.flush_time(), ms(1000 + timeout)) << timeout;
        // With a timeout of 0 the ESC is due at the very time it is fed, so there is no earlier
        // moment at which it is held.
        if (timeout > 0) {
            EXPECT_FALSE(decoder.key_ready(ms(999 + timeout))) << timeout;
            EXPECT_EQ(decoder.next_key(ms(999 + timeout)), std::nullopt) << timeout;
        }
        // key_ready is asked first because next_key takes the key out of the decoder.
        EXPECT_TRUE(decoder.key_ready(ms(1000 + timeout))) << timeout;
        EXPECT_EQ(decoder.next_key(ms(1000 + timeout)), esc) << timeout;
        EXPECT_EQ(decoder.flush_time(), std::nullopt);
    }
}

// Written as a plain 100 on purpose of pinning the value: run_case uses default_escape_timeout and
// would follow a change of that constant without failing.
TEST(KeyDecoderTimeout, TheDefaultIsAHundredMilliseconds) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(0));
    EXPECT_EQ(decoder.flush_time(), ms(100));
}

// The timeout applies only to unfinished input. Three complete sequences in one read are decided
// at once, even when an incomplete one would be flushed immediately.
TEST(KeyDecoderTimeout, ASequenceInOneReadNeedsNoTimeoutEvenAtZero) {
    KeyDecoder decoder(with_timeout(0));
    decoder.feed("\x1b[D\x1bOP\x1b[1;5C", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{named(KeyName::left), fn(1), named(KeyName::ctrl_right)}));
}

// A new byte restarts the wait: ESC [ at 0 ms was due at 100, but the 1 at 90 ms moves that to
// 190. The flush then gives one key for all three bytes, not a typed 1.
TEST(KeyDecoderTimeout, CountsFromTheLastByte) {
    KeyDecoder decoder;
    decoder.feed("\x1b[", ms(0));
    decoder.feed("1", ms(90));
    EXPECT_EQ(decoder.flush_time(), ms(190));
    EXPECT_EQ(decoder.next_key(ms(189)), std::nullopt);
    EXPECT_EQ(drain(decoder, ms(190)), std::vector<Key>{other});
}

// ESC and q in one read are already a whole Alt key, so the decoder must give it at the time of
// the feed and leave nothing to wait for.
TEST(KeyDecoderTimeout, AltLetterNeedsNoTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1bq", ms(0));
    EXPECT_EQ(decoder.next_key(ms(0)), other);
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
}

// No known sequence starts with ESC q, so the q settles the held ESC: both keys are out at 10 ms,
// without waiting for the 100 ms.
TEST(KeyDecoderTimeout, EscThenALetterInAnotherReadNeedsNoTimeoutEither) {
    KeyDecoder decoder;
    decoder.feed("\x1b", ms(0));
    decoder.feed("q", ms(10));
    EXPECT_EQ(drain(decoder, ms(10)), (std::vector<Key>{esc, ch('q')}));
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
}

// The key for the overlong sequence comes at once, while the rest of its body is still being
// skipped. The bytes at 50 ms belong to that body and renew the wait, so the skip ends at 150 ms,
// and digits arriving just then are typed characters.
TEST(KeyDecoderTimeout, OverlongSkipEndsAtTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b[" + std::string(40, '1'), ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{other});
    decoder.feed("12", ms(50));
    EXPECT_EQ(drain(decoder, ms(50)), std::vector<Key>{}) << "still the same body within the timeout";
    decoder.feed("12", ms(150));
    EXPECT_EQ(drain(decoder, ms(150)), (std::vector<Key>{ch('1'), ch('2')}));
}

struct EscdelayCase {
    const char* text;  // nullptr: ESCDELAY not set
    long timeout;
};

// The text counts only if it is made of ASCII digits from end to end; a sign, a space or a unit
// gives the default of 100. Values above 1000 are cut to 1000, and the 32-digit row shows that
// this holds for numbers too large for any integer type. Leading zeros do not mean octal: 007 is
// 7.
TEST(EscapeTimeoutFrom, ReadsPlainMillisecondsAndKeepsTheDefaultOtherwise) {
    const std::vector<EscdelayCase> cases{
        {nullptr, 100},
        {"", 100},
        {"0", 0},
        {"25", 25},
        {"100", 100},
        {"250", 250},
        {"007", 7},
        {"999", 999},
        {"1000", 1000},
        {"1001", 1000},
        {"60000", 1000},
        {"2147483648", 1000},
        {"99999999999999999999999999999999", 1000},
        {"-5", 100},
        {"-0", 100},
        {"+5", 100},
        {" 5", 100},
        {"5 ", 100},
        {"5ms", 100},
        {"abc", 100},
        {"0x10", 100},
        {"1e3", 100},
        {"2.5", 100},
        {"１２", 100},  // full-width digits are not digits
    };
    for (const EscdelayCase& test : cases) {
        // The null pointer is passed on as it is, being the input for an unset variable. Only the
        // failure message must avoid building a string from it.
        EXPECT_EQ(platform::escape_timeout_from(test.text), ms(test.timeout))
            << (test.text == nullptr ? "unset" : ::testing::PrintToString(std::string(test.text)));
    }
}

// ---- Line ends at the terminal ------------------------------------------------

struct LineFeedCase {
    const char* name;
    long timeout;  // -1: the default
    long gap;      // between the CR and the LF; -1: in one read
    // The x typed last shows that dropping a line feed does not swallow the key after it.
    std::vector<Key> keys;
};

// CR LF is one Enter only if the LF comes before the escape timeout has run out since the CR: 99
// ms gives one and 100 ms gives two. In a single read they are a pair even with a timeout of 0.
TEST(KeyDecoderLineFeed, BelongsToTheCarriageReturnOnlyWithinTheTimeout) {
    const std::vector<Key> one_enter{ch(13), ch('x')};
    const std::vector<Key> two_enters{ch(13), ch(13), ch('x')};
    const std::vector<LineFeedCase> cases{
        {"one read", -1, -1, one_enter},
        {"same moment, two reads", -1, 0, one_enter},
        {"1 ms later", -1, 1, one_enter},
        {"99 ms later", -1, 99, one_enter},
        {"100 ms later", -1, 100, two_enters},
        {"3 s later", -1, 3000, two_enters},
        {"escdelay 300, 250 ms later", 300, 250, one_enter},
        {"escdelay 300, 301 ms later", 300, 301, two_enters},
        {"escdelay 0, one read", 0, -1, one_enter},
        {"escdelay 0, 1 ms later", 0, 1, two_enters},
    };
    for (const LineFeedCase& test : cases) {
        KeyDecoder decoder(test.timeout < 0 ? DecoderSettings{} : with_timeout(test.timeout));
        // For one read the pair goes in together and the x follows 1 ms later. Otherwise the CR
        // goes alone and the LF starts the second read.
        const std::vector<Key> keys = test.gap < 0 ? keys_with_gap(decoder, "\r\n", 1, "x")
                                                   : keys_with_gap(decoder, "\r", test.gap, "\nx");
        EXPECT_EQ(keys, test.keys) << test.name;
    }
}

// A colour reply and a mouse report stand between the CR and the LF, but neither is a key, so the
// LF still belongs to the CR. A typed letter in between breaks the pair, as the "lf after a letter
// after cr" row shows.
TEST(KeyDecoderLineFeed, AReportBetweenKeepsThePair) {
    KeyDecoder decoder;
    decoder.feed("\r\x1b]11;rgb:0000/0000/0000\a", ms(0));
    decoder.feed("\x1b[M !!\n5", ms(10));
    EXPECT_EQ(drain(decoder, ms(10)), (std::vector<Key>{ch(13), ch('5')}));
}

// The LF comes 1 ms after the CR and would normally be dropped. After clear the Enter of the CR is
// gone too, so the one Enter seen here is that of the LF.
TEST(KeyDecoderLineFeed, ClearForgetsTheCarriageReturn) {
    KeyDecoder decoder;
    decoder.feed("\r", ms(0));
    decoder.clear();
    decoder.feed("\n", ms(1));
    EXPECT_EQ(drain(decoder, ms(1)), std::vector<Key>{ch(13)});
}

// ---- Erase and suspend characters ---------------------------------------------

TEST(KeyDecoderErase, EraseCharacterEightLeaves127AsACharacter) {
    // With the default settings 127 comes out as Backspace, code 8. Once the erase character is 8,
    // nothing maps 127 any more and it passes through as its own code.
    KeyDecoder decoder(with_erase(8));
    decoder.feed("\x08\x7f", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(127)}));
}

// The configured character is translated to 8 in addition to 8 itself, so both bytes give
// Backspace, while 127 is again an ordinary character.
TEST(KeyDecoderErase, OtherEraseCharacterIsBackspaceToo) {
    KeyDecoder decoder(with_erase(0x17));  // stty erase ^W
    decoder.feed("\x17\x08\x7f", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(8), ch(127)}));
}

// Zero means that no erase character is set, not that the NUL byte erases: NUL still gives
// `other`. The string needs its explicit length because it ends in a NUL.
TEST(KeyDecoderErase, DisabledEraseCharacter) {
    KeyDecoder decoder(with_erase(0));
    decoder.feed(std::string("\x7f\x08\0", 3), ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(127), ch(8), other}));
}

// If ESC could be the erase character, every arrow key would turn into Backspace and typed
// letters. The setting has no effect and the sequence is still decoded.
TEST(KeyDecoderErase, EscAsEraseCharacterIsIgnored) {
    KeyDecoder decoder(with_erase(27));
    decoder.feed("\x1b[A", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{named(KeyName::up)});
}

// Erase and suspend are set together because some rows give both the same code, and then the order
// of precedence shows.
struct SuspendCase {
    const char* name;
    std::uint8_t erase;
    std::uint8_t suspend;
    std::string bytes;
    std::vector<Key> keys;
};

// A suspend code of 0 means none. The erase character wins over suspend, and so do the codes 3, 8,
// 10, 13 and 27 and the bytes of UTF-8 characters. Tab gives way to it. Behind an ESC in the same
// read the byte is part of an Alt key, so it does not suspend.
TEST(KeyDecoderSuspend, YieldsTheSuspendKeyOnlyWhereItsCodeIsFree) {
    constexpr Key suspend = named(KeyName::suspend);
    const std::vector<SuspendCase> cases{
        {"none set: ctrl z is a character", 127, 0, "\x1a", {ch(26)}},
        {"ctrl z", 127, 26, "\x1a", {suspend}},
        {"between letters", 127, 26, "a\x1a" "b", {ch('a'), suspend, ch('b')}},
        {"only its own code", 127, 26, "\x19\x1a", {ch(25), suspend}},
        {"another code", 127, 25, "\x19\x1a", {suspend, ch(26)}},
        {"alt ctrl z is alt", 127, 26, "\x1b\x1a", {other}},
        {"ends a string early", 127, 26, "\x1b]1;r\x1a", {other, ch('1'), ch(';'), ch('r'), suspend}},
        {"same as the erase character", 127, 127, "\x7f", {ch(8)}},
        {"same as another erase character", 0x17, 0x17, "\x17", {ch(8)}},
        {"delete when erase is 8", 8, 127, "\x7f\x08", {suspend, ch(8)}},
        {"code 8 stays backspace", 127, 8, "\x08", {ch(8)}},
        {"enter stays enter", 127, 13, "\r", {ch(13)}},
        {"line feed stays enter", 127, 10, "\n", {ch(13)}},
        {"esc stays esc", 127, 27, "\x1b[A", {named(KeyName::up)}},
        {"ctrl c stays the break key", 127, 3, "\x03", {ch(3)}},
        {"a utf-8 byte stays utf-8", 127, 0xa9, "\xc3\xa9", {ch(130)}},
        {"tab", 127, 9, "\t", {suspend}},
    };
    for (const SuspendCase& test : cases) {
        DecoderSettings settings;
        settings.erase_character = test.erase;
        settings.suspend_character = test.suspend;
        KeyDecoder decoder(settings);
        decoder.feed(test.bytes, ms(0));
        // The late drain also flushes anything held, so a row cannot pass while bytes are still
        // stuck in the decoder.
        EXPECT_EQ(drain(decoder, ms(1000)), test.keys) << test.name;
    }
}

// ---- Control strings and mouse reports ------------------------------------------

struct StringKind {
    const char* name;
    std::string opening;  // ESC, the introducer and a body a terminal might send
};

// The openings have no terminator; the tests add one, or leave it out. The UTF-8 title is here
// because its body has bytes above 127, which must not end the string as the single byte 0x9c
// does. The last entry has no body at all.
const std::vector<StringKind> string_kinds{
    {"osc colour", "\x1b]11;rgb:0000/0000/0000"},
    {"dcs", "\x1bP>|XTerm(379)"},
    {"apc", "\x1b_Gi=31;OK"},
    {"pm", "\x1b^private"},
    {"sos", "\x1bXstart of string"},
    {"osc title utf-8", "\x1b]l\xc3\xa9t\xc3\xa9"},
    {"empty dcs", "\x1bP"},
};

// BEL, the two-byte ST (ESC and a backslash) and its one-byte form. The two-byte form can be split
// in the middle, so a trailing ESC has to be held as well.
const std::vector<std::string> string_endings{"\a", "\x1b\\", "\x9c"};

// Each kind with each ending, between typed keys, split at every byte with
// a long pause there: only the typed keys come out. A split just after the
// string's first ESC is a short one, since a lone ESC is the Esc key once
// the timeout has passed.
TEST(KeyDecoderStrings, EveryKindAndEndingSplitAnywhereAndSlowIsNeverAKey) {
    for (const StringKind& kind : string_kinds) {
        for (const std::string& ending : string_endings) {
            const std::string bytes = "x" + kind.opening + ending + "a\r";
            // Starts at 1 and stops before the end, so neither read is empty.
            for (std::size_t split = 1; split < bytes.size(); ++split) {
                KeyDecoder decoder;
                // At split 2 the first read is the x and a bare ESC, which would become the Esc
                // key after 100 ms, hence 10 ms there. At the other splits a pause of 3 seconds
                // must change nothing.
                const long gap = split == 2 ? 10 : 3000;
                EXPECT_EQ(keys_with_gap(decoder, bytes.substr(0, split), gap, bytes.substr(split)),
                          (std::vector<Key>{ch('x'), ch('a'), ch(13)}))
                    << kind.name << " ending " << ::testing::PrintToString(ending) << " split at " << split;
                EXPECT_EQ(decoder.flush_time(), std::nullopt);
            }
        }
    }
}

// Bytes are held here although flush_time is empty: a caller that sleeps until flush_time has no
// reason to wake, because no passing of time will release an open string.
TEST(KeyDecoderStrings, AStartedStringIsHeldPastTheTimeoutWithNoWakeUp) {
    for (const StringKind& kind : string_kinds) {
        KeyDecoder decoder;
        decoder.feed(kind.opening, ms(0));
        EXPECT_FALSE(decoder.key_ready(ms(10000))) << kind.name;
        EXPECT_EQ(decoder.flush_time(), std::nullopt) << kind.name;
        // The ESC may be the first half of the terminator. Inside a string it must not follow the
        // rule for a lone ESC, which would make it a key after 100 ms.
        decoder.feed("\x1b", ms(20000));
        EXPECT_FALSE(decoder.key_ready(ms(30000))) << kind.name << ": half an ST is held too";
        EXPECT_EQ(decoder.flush_time(), std::nullopt) << kind.name;
        // The backslash completes the terminator after 20 seconds, and the 5 right behind it is
        // typed.
        decoder.feed("\\5", ms(40000));
        EXPECT_EQ(drain(decoder, ms(40000)), std::vector<Key>{ch('5')}) << kind.name;
    }
}

// A string longer than the decoder holds is skipped to its end, however it
// is split, and what follows comes through.
TEST(KeyDecoderStrings, OverTheCapIsSkippedWhole) {
    for (const StringKind& kind : string_kinds) {
        for (const std::string& ending : string_endings) {
            // The body has to stay longer than max_held_string for this to test skipping; the b
            // shows where the skip ends.
            const std::string bytes = kind.opening + std::string(5000, '7') + ending + "b";
            // The sizes fall on both sides of the limit, so it is passed in the middle of a read,
            // exactly at its end and in many small steps. Pieces of one byte also split the
            // two-byte terminator.
            for (std::size_t piece : {std::size_t{1}, std::size_t{3}, platform::max_held_string,
                                      platform::max_held_string + 1, std::size_t{4096}}) {
                KeyDecoder decoder;
                decoder.feed(bytes.substr(0, 2), ms(0));  // ESC and the introducer: no longer a lone Esc
                std::vector<Key> keys;
                long now = 0;
                for (std::size_t at = 2; at < bytes.size(); at += piece) {
                    // 200 ms is more than the default timeout. Unlike the skip of an overlong ESC
                    // [ sequence, the skip of a string goes on through such pauses.
                    now += 200;
                    decoder.feed(bytes.substr(at, piece), ms(now));
                    for (const Key& key : drain(decoder, ms(now))) {
                        keys.push_back(key);
                    }
                }
                EXPECT_EQ(keys, std::vector<Key>{ch('b')}) << kind.name << " in pieces of " << piece;
            }
        }
    }
}

// The bytes that cannot belong to a string end it early and are keys; the
// string, never a reply, is keys too: its introducer an Alt key, its body
// typed characters. Only a body too long to hold is lost.
TEST(KeyDecoderStrings, AByteThatCannotBelongEndsItAndIsAKey) {
    // Bytes that break off an open string, and the keys those bytes give by themselves.
    struct Cut {
        std::string bytes;
        std::vector<Key> keys;
    };
    const std::vector<Cut> cuts{
        {"\r", {ch(13)}},
        {"\n", {ch(13)}},
        {"\t", {ch(9)}},
        {"\x7f", {ch(8)}},
        {"\x08", {ch(8)}},
        {"\x03", {ch(3)}},
        {"\x1a", {ch(26)}},
        {std::string(1, '\0'), {other}},
        {"\x1b[D", {named(KeyName::left)}},
        {"\x1b[3~", {named(KeyName::delete_key)}},
        {"\x1bOP", {fn(1)}},
        {"\x1b" "a", {other}},
        {"\x1b]", {}},  // a new string: held
    };
    for (const StringKind& kind : string_kinds) {
        for (const Cut& cut : cuts) {
            // No extra body, a short one, and one that is too long to hold; the last decides
            // whether the body can still be given back as keys.
            for (const std::string& body : {std::string(), std::string("12"), std::string(3000, 'q')}) {
                KeyDecoder decoder;
                decoder.feed(kind.opening + body, ms(0));
                decoder.feed(cut.bytes, ms(5000));
                std::vector<Key> keys;
                // Up to the limit the bytes are still there and can be undone into keys. Beyond it
                // they are lost, and the only keys expected are those of the cut.
                if (kind.opening.size() + body.size() < platform::max_held_string) {
                    // The body as typed on its own.
                    KeyDecoder typed;
                    // A second decoder works out what the body means when typed. Leaving off the
                    // first two bytes, ESC and the introducer, keeps it from seeing a string; the
                    // UTF-8 title, for example, gives l, 130, t, 130.
                    typed.feed(kind.opening.substr(2) + body, ms(0));
                    keys = drain(typed, ms(1000));
                    // ESC and the introducer came in one read, so they stand in front as one Alt
                    // key.
                    keys.insert(keys.begin(), other);
                }
                keys.insert(keys.end(), cut.keys.begin(), cut.keys.end());
                EXPECT_EQ(drain(decoder, ms(10000)), keys)
                    << kind.name << " body " << body.size() << " cut by " << ::testing::PrintToString(cut.bytes);
                // Shows the state after the cut. The z is typed in each case but the one where the
                // cut opened a new string, which takes the z into its body; that is the row with
                // no keys.
                decoder.feed("z", ms(20000));
                const std::vector<Key> after = drain(decoder, ms(20000));
                EXPECT_EQ(after, cut.keys.empty() ? std::vector<Key>{} : std::vector<Key>{ch('z')})
                    << kind.name << " cut by " << ::testing::PrintToString(cut.bytes);
            }
        }
    }
}

// Alt+] or Alt+P typed by accident: held until the next editing key shows
// it was no reply, then the Alt key and every character typed after it.
TEST(KeyDecoderStrings, AnAccidentalAltKeyLosesNoCharacterTypedAfterIt) {
    KeyDecoder decoder;
    long now = 0;
    std::vector<Key> keys;
    // Traced: ESC ] holds 2 and 3 until the Enter releases Alt, 2, 3 and Enter. ESC P holds 5
    // until Left. After ESC _ the bare ESC is held as half a terminator, and the 7 shows it was
    // not one. Since the ESC and the 7 came in separate reads, they are Esc and 7, not Alt+7.
    for (const char* typed : {"1", "\x1b]", "2", "3", "\r", "4", "\x1bP", "5", "\x1b[D", "6", "\x1b_", "\x1b", "7"}) {
        now += 300;
        decoder.feed(typed, ms(now));
        // 150 ms after each piece the timeout has passed, so whatever is still held is held as a
        // string and not as a short sequence.
        for (const Key& key : drain(decoder, ms(now + 150))) {
            keys.push_back(key);
        }
    }
    EXPECT_EQ(keys, (std::vector<Key>{ch('1'), other, ch('2'), ch('3'), ch(13), ch('4'), other, ch('5'),
                                      named(KeyName::left), ch('6'), other, esc, ch('7')}));
}

// Five strings of different kinds and endings in one read, each followed by a typed key; only
// those keys come out. The style from the answer among them is kept until it is asked for.
TEST(KeyDecoderStrings, AmongTypedKeysInOneRead) {
    KeyDecoder decoder;
    decoder.feed("12\x1b]11;rgb:ffff/ffff/ffff\x1b\\3\x1bP1$r2 q\x1b\\4\x1b_G;OK\a5\x1b^x\x9c\x1bXy\x1b\\\r", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch(13)}));
    EXPECT_EQ(decoder.take_cursor_style(), 2);
}

// ESC ESC [ A in one read is a single Alt key, but a control string is no key that Alt could
// modify, so the first ESC stands alone as Esc.
TEST(KeyDecoderStrings, EscEscThenAStringIsTheEscKey) {
    KeyDecoder decoder;
    decoder.feed("\x1b\x1b]0;x\a", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{esc});
}

struct MouseCase {
    const char* name;
    std::string report;
};

// X10 reports: ESC [ M and three bytes, whatever their values.
TEST(KeyDecoderMouse, X10ReportsAreNoKeysHoweverSplit) {
    // The three bytes after ESC [ M are taken by count, not by meaning. The rows use values that
    // would elsewhere be Enter, a new sequence, a terminator or NUL.
    const std::vector<MouseCase> reports{
        {"press at 1,1", "\x1b[M !!"},
        {"release far right", "\x1b[M#\x7f\x30"},
        {"high coordinates", "\x1b[M \xe0\xff"},
        {"bytes like utf-8", "\x1b[M\xc3\xa9\x80"},
        {"bytes like control codes", "\x1b[M\r\n\x03"},
        {"bytes like esc", "\x1b[M\x1b\x1b\x1b"},
        {"bytes like st and nul", std::string("\x1b[M\x9c\x07\0", 6)},
        {"bytes like a string", "\x1b[M\x1b]\x1b"},
    };
    for (const MouseCase& test : reports) {
        // The b and the Left sequence behind the report would come out wrong if one byte too few
        // or too many were taken.
        const std::string bytes = "a" + test.report + "b\x1b[D";
        for (std::size_t split = 0; split < bytes.size(); ++split) {
            KeyDecoder decoder;
            // The pause stays at 20 ms because a report, unlike a string, gives way to the
            // timeout. The first split, at 0, feeds an empty read.
            EXPECT_EQ(keys_with_gap(decoder, bytes.substr(0, split), 20, bytes.substr(split)),
                      (std::vector<Key>{ch('a'), ch('b'), named(KeyName::left)}))
                << test.name << " split at " << split;
        }
    }
}

// Three of the four bytes due after ESC [ M's start are not enough to wait on: at 149 ms the
// unfinished report is flushed as one key, and the two bytes arriving at 150 are typed.
TEST(KeyDecoderMouse, AReportCutShortByTheTimeoutIsOneKey) {
    KeyDecoder decoder;
    EXPECT_EQ(keys_with_gap(decoder, "\x1b[M ", 150, "!!"), (std::vector<Key>{other, ch('!'), ch('!')}));
}

// An ESC directly before a report is the Esc key, as it is before a control string, since a report
// is not a key either.
TEST(KeyDecoderMouse, ManyReportsInARowAndEscBeforeOne) {
    std::string bytes = "\x1b\x1b[M !!";
    for (int i = 0; i < 100; ++i) {
        bytes += "\x1b[M@";
        // The two coordinates run from 0x21 up to 0x84 and from 0xff down to 0x9c, so they pass
        // through 127 and through values that look like pieces of UTF-8 or an 8-bit terminator.
        bytes += static_cast<char>(0x21 + i);
        bytes += static_cast<char>(0xff - i);
    }
    KeyDecoder decoder;
    decoder.feed(bytes + "9", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{esc, ch('9')}));
}

// ---- The cursor-style answer -------------------------------------------------

// The answer, then typed keys, split at every place: always the typed keys
// alone, and the style. Once ESC P has come the rest may come late; a lone
// ESC is still the Esc key after the timeout, so the rest follows it in time.
TEST(KeyDecoderCursorStyle, SplitAnywhereAndSlowIsNeverAKey) {
    const std::string bytes = "a\x1bP1$r3 q\x1b\\b\r";
    // The first two bytes are the letter a and the ESC. Only at this split does the first read end
    // in a lone ESC.
    const std::size_t after_lone_esc = 2;
    for (std::size_t split = 1; split < bytes.size(); ++split) {
        const long gap = split == after_lone_esc ? 10 : 1000;
        KeyDecoder decoder;
        decoder.feed(bytes.substr(0, split), ms(0));
        // Half the gap is 500 ms, past the timeout, so a string that was flushed by mistake would
        // show here; for the short gap it is 5 ms, and the ESC must still be held.
        std::vector<Key> keys = drain(decoder, ms(gap / 2));
        decoder.feed(bytes.substr(split), ms(gap));
        for (const Key& key : drain(decoder, ms(gap + 1000))) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, (std::vector<Key>{ch('a'), ch('b'), ch(13)})) << "split at " << split;
        EXPECT_EQ(decoder.take_cursor_style(), 3) << "split at " << split;
        // Taking the style removes it, so one answer is reported once.
        EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
    }
}

// No answer at all: typed keys, and strings of other kinds, give no style.
TEST(KeyDecoderCursorStyle, NoAnswerNoStyle) {
    // Three strings that must not count: a DCS without the 1$r of an answer, and an OSC and an APC
    // that carry the very text of one. Both the kind and the body have to match.
    KeyDecoder decoder;
    decoder.feed("ab\x1bPq\x1b\\\x1b]1$r2 q\a\x1b_1$r2 q\a\r", ms(0));
    EXPECT_EQ(drain(decoder, ms(1000)), (std::vector<Key>{ch('a'), ch('b'), ch(13)}));
    EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
}

TEST(KeyDecoderCursorStyle, AStartedAnswerIsHeldPastTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1bP1$r", ms(0));
    EXPECT_FALSE(decoder.key_ready(ms(1000)));
    EXPECT_EQ(decoder.flush_time(), std::nullopt) << "no wake-up for an answer still coming";
    decoder.feed("0 q\x1b\\", ms(2000));
    EXPECT_TRUE(drain(decoder, ms(2000)).empty());
    // Style 0 is a real answer, which is why the result is an optional and not a number with 0 for
    // none.
    EXPECT_EQ(decoder.take_cursor_style(), 0);
}

TEST(KeyDecoderCursorStyle, OnlyAValidAnswerGivesAStyle) {
    const std::vector<std::string> answers = {
        "\x1bP0$r\x1b\\",        // invalid request
        "\x1bP0$r2 q\x1b\\",     // status 0: not valid
        "\x1bP1$r9 q\x1b\\",     // no such style
        "\x1bP1$r0;1m\x1b\\",    // an answer to another request
        "\x1bP1$r2 q\x1b[A",     // cut short
        "\x1bP1$r2 q" + std::string(100, ' ') + "\x1b\\",  // too long to hold
    };
    for (const std::string& answer : answers) {
        KeyDecoder decoder;
        decoder.feed(answer, ms(0));
        // The keys do not matter here. Some of these strings are dropped and one is undone into
        // keys, but none may leave a style behind.
        drain(decoder, ms(100));
        EXPECT_EQ(decoder.take_cursor_style(), std::nullopt) << ::testing::PrintToString(answer);
    }
}

// The start is that of a proper answer, yet after 100000 digits it can no longer give a style. The
// skip lasts until the terminator arrives at 2000 ms, and the 8 after it is typed.
TEST(KeyDecoderCursorStyle, AFloodIsSkippedAndWhatFollowsComesThrough) {
    KeyDecoder decoder;
    decoder.feed("\x1bP1$r" + std::string(100000, '7'), ms(0));
    EXPECT_EQ(drain(decoder, ms(1000)), std::vector<Key>{});
    decoder.feed("\x1b\\8", ms(2000));
    EXPECT_EQ(drain(decoder, ms(2000)), std::vector<Key>{ch('8')});
    EXPECT_EQ(decoder.take_cursor_style(), std::nullopt);
}

// An extra entry replaces a built-in one only for the same bytes: ESC O D becomes Ctrl+Left while
// ESC [ D stays Left. The other entry gives a meaning to ESC [ 25~, which is `other` by default.
TEST(KeyDecoderExtraSequences, OverrideBuiltInOnes) {
    KeyDecoder decoder({}, {{"\x1bOD", named(KeyName::ctrl_left)}, {"\x1b[25~", fn(11)}});
    decoder.feed("\x1bOD\x1b[25~\x1b[D", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)),
              (std::vector<Key>{named(KeyName::ctrl_left), fn(11), named(KeyName::left)}));
}

TEST(KeyDecoderExtraSequences, LooseFormsAreMatchedAndMayBeSplit) {
    // The literals are split because D is a hex digit: written as one, \x1bD would be read as a
    // single escape. ESC E is in no list and gives an Alt key, while ESC G is held, since a Y may
    // follow.
    KeyDecoder decoder({}, {{"\x1b" "D", named(KeyName::left)}, {"\x1bGY", fn(5)}});
    decoder.feed("\x1b" "D\x1b" "E\x1bG", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{named(KeyName::left), other}));
    decoder.feed("Y", ms(1));
    EXPECT_EQ(drain(decoder, ms(1)), std::vector<Key>{fn(5)});
    decoder.feed("\x1bG", ms(2));
    // 102 is the feed at 2 ms plus the default 100. Without its Y the ESC G turns out to be an
    // ordinary Alt key.
    EXPECT_EQ(drain(decoder, ms(102)), std::vector<Key>{other});
}

// A control character keeps its usual meaning even if an entry claims it: 8 stays Backspace and
// the line feed stays Enter, not Left and Down.
TEST(KeyDecoderExtraSequences, SequencesNotStartingWithEscAreIgnored) {
    KeyDecoder decoder({}, {{"\x08", named(KeyName::left)}, {"\n", named(KeyName::down)}, {"\x1b", fn(1)}});
    decoder.feed("\x08\n", ms(0));
    EXPECT_EQ(drain(decoder, ms(0)), (std::vector<Key>{ch(8), ch(13)}));
}

// At the clear, a and b are decoded but not yet taken, and ESC [ is held. Both kinds of state must
// go; if ESC [ survived, the later A would complete it and give Up instead of the letter.
TEST(KeyDecoder, ClearForgetsHeldAndDecodedKeys) {
    KeyDecoder decoder;
    decoder.feed("ab\x1b[", ms(0));
    decoder.clear();
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
    EXPECT_EQ(drain(decoder, ms(1000)), std::vector<Key>{});
    decoder.feed("A", ms(1001));
    EXPECT_EQ(drain(decoder, ms(1001)), std::vector<Key>{ch('A')});
}

// Every sequence the decoder knows without terminfo, each alone.
TEST(KeyDecoder, BuiltInSequencesAllDecodeToTheirKeys) {
    // clang-format off
    const std::vector<std::pair<std::string, Key>> sequences{
    {"\x1b[A", named(KeyName::up)},
    {"\x1bOA", named(KeyName::up)},
    {"\x1b[B", named(KeyName::down)},
    {"\x1bOB", named(KeyName::down)},
    {"\x1b[C", named(KeyName::right)},
    {"\x1bOC", named(KeyName::right)},
    {"\x1b[D", named(KeyName::left)},
    {"\x1bOD", named(KeyName::left)},
    {"\x1b[H", named(KeyName::home)},
    {"\x1bOH", named(KeyName::home)},
    {"\x1b[F", named(KeyName::end)},
    {"\x1bOF", named(KeyName::end)},
    {"\x1b[1~", named(KeyName::home)},
    {"\x1b[2~", named(KeyName::insert)},
    {"\x1b[3~", named(KeyName::delete_key)},
    {"\x1b[4~", named(KeyName::end)},
    {"\x1b[5~", named(KeyName::page_up)},
    {"\x1b[6~", named(KeyName::page_down)},
    {"\x1b[7~", named(KeyName::home)},
    {"\x1b[8~", named(KeyName::end)},
    {"\x1bOP", fn(1)},
    {"\x1bOQ", fn(2)},
    {"\x1bOR", fn(3)},
    {"\x1bOS", fn(4)},
    {"\x1b[[A", fn(1)},
    {"\x1b[[B", fn(2)},
    {"\x1b[[C", fn(3)},
    {"\x1b[[D", fn(4)},
    {"\x1b[[E", fn(5)},
    {"\x1b[11~", fn(1)},
    {"\x1b[12~", fn(2)},
    {"\x1b[13~", fn(3)},
    {"\x1b[14~", fn(4)},
    {"\x1b[15~", fn(5)},
    {"\x1b[17~", fn(6)},
    {"\x1b[18~", fn(7)},
    {"\x1b[19~", fn(8)},
    {"\x1b[20~", fn(9)},
    {"\x1b[21~", fn(10)},
    {"\x1b[23~", fn(11)},
    {"\x1b[24~", fn(12)},
    {"\x1b[1;5D", named(KeyName::ctrl_left)},
    {"\x1b[1;5C", named(KeyName::ctrl_right)},
    {"\x1b[1;5H", named(KeyName::ctrl_home)},
    {"\x1b[1;5F", named(KeyName::ctrl_end)},
    {"\x1b[1;5~", named(KeyName::ctrl_home)},
    {"\x1b[4;5~", named(KeyName::ctrl_end)},
    {"\x1b[6;5~", named(KeyName::ctrl_page_down)},
    {"\x1b[5D", named(KeyName::ctrl_left)},
    {"\x1b[5C", named(KeyName::ctrl_right)},
    {"\x1bO5D", named(KeyName::ctrl_left)},
    {"\x1bO5C", named(KeyName::ctrl_right)},
    {"\x1bOd", named(KeyName::ctrl_left)},
    {"\x1bOc", named(KeyName::ctrl_right)},
    {"\x1b[1^", named(KeyName::ctrl_home)},
    {"\x1b[7^", named(KeyName::ctrl_home)},
    {"\x1b[4^", named(KeyName::ctrl_end)},
    {"\x1b[8^", named(KeyName::ctrl_end)},
    {"\x1b[6^", named(KeyName::ctrl_page_down)},
    {"\x1bOM", ch(13)},
    {"\x1bOX", ch('=')},
    {"\x1bOj", ch('*')},
    {"\x1bOk", ch('+')},
    {"\x1bOl", ch(',')},
    {"\x1bOm", ch('-')},
    {"\x1bOn", ch('.')},
    {"\x1bOo", ch('/')},
    {"\x1bOp", ch('0')},
    {"\x1bOq", ch('1')},
    {"\x1bOr", ch('2')},
    {"\x1bOs", ch('3')},
    {"\x1bOt", ch('4')},
    {"\x1bOu", ch('5')},
    {"\x1bOv", ch('6')},
    {"\x1bOw", ch('7')},
    {"\x1bOx", ch('8')},
    {"\x1bOy", ch('9')},
    };
    // clang-format on
    KeyDecoder decoder;
    // One decoder takes the whole list at time 0, so a sequence that left anything behind or
    // needed the timeout would spoil the next comparison.
    for (const auto& [bytes, key] : sequences) {
        decoder.feed(bytes, ms(0));
        // The message leaves out the ESC, so what is printed is readable text.
        EXPECT_EQ(drain(decoder, ms(0)), std::vector<Key>{key}) << bytes.substr(1);
    }
}

// Random bytes in random pieces: every key is well formed, and once the
// timeout has passed nothing is left held.
TEST(KeyDecoder, RandomInputYieldsOnlyWellFormedKeys) {
    // The fixed seed gives the same input on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte_value(0, 255);
    std::uniform_int_distribution<int> piece_length(1, 12);
    const std::string introducers = "\x1b[O;15~^$";
    std::uniform_int_distribution<std::size_t> introducer(0, introducers.size() - 1);
    // One decoder for the whole run, so that pieces meet whatever state the earlier ones left.
    KeyDecoder decoder;
    long now = 0;
    std::size_t keys = 0;
    for (int piece = 0; piece < 20000; ++piece) {
        std::string bytes;
        for (int i = piece_length(random); i > 0; --i) {
            // About half the bytes come from the introducer list. Evenly random bytes would seldom
            // form a sequence, and most of the decoder's paths would go untested.
            const bool escape_heavy = byte_value(random) < 128;
            bytes.push_back(static_cast<char>(escape_heavy ? introducers[introducer(random)] : byte_value(random)));
        }
        // About one piece in 16 arrives after 110 ms, past the default timeout; the others follow
        // after 1 ms and can continue what is held.
        now += byte_value(random) < 16 ? 110 : 1;
        decoder.feed(bytes, ms(now));
        for (const Key& key : drain(decoder, ms(now))) {
            ++keys;
            if (key.name == KeyName::character) {
                // A NUL byte decodes to `other`, so a character key with code 0 would mean that a
                // code was never filled in.
                ASSERT_NE(key.code, 0);
            }
            if (key.name == KeyName::function) {
                ASSERT_GE(key.code, 1);
                ASSERT_LE(key.code, 12);
            }
        }
    }
    drain(decoder, ms(now) + platform::default_escape_timeout);
    // This covers input that waits for the timeout. An open control string has no flush time by
    // design, so the check holds even if the random bytes end inside one.
    EXPECT_EQ(decoder.flush_time(), std::nullopt);
    // Keeps the test from passing on nothing: with no keys at all, the checks in the loop would
    // not have run.
    EXPECT_GT(keys, 0u);
}

}  // namespace
