/*
 * Exercises the two keyboards of platform/fd_keyboard.h, the stream one for files and pipes and
 * the terminal one, through real descriptors rather than mocks. A test puts bytes into a pipe, a
 * temporary file or the master side of a pseudo-terminal, hands the reading descriptor to a
 * factory function, and compares the keys or events that come out. The fixtures own the
 * descriptors and are declared before the keyboard that reads them, so they are closed after it is
 * gone. Since read_key waits for input, a test must close the writer, type enough bytes or use a
 * second thread before it reads. The terminal tests also depend on time: their pauses are chosen
 * well to one side of the timeout in question.
 */
#include "platform/fd_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Key.
// The casts make the code print as a number; a character type would go to the stream as a raw,
// possibly unprintable, byte.
void PrintTo(const Key& key, std::ostream* out) {
    *out << "{" << static_cast<int>(key.name) << "," << static_cast<int>(key.code) << "}";
}
}  // namespace platform

namespace {

using platform::Key;
using platform::KeyName;
using platform::Keyboard;

constexpr Key ch(std::uint8_t code) { return platform::character_key(code); }
constexpr Key other{KeyName::other, 0};

// Loops because write may take only part of the bytes. ASSERT_GT needs a void function and leaves
// only this one, so a caller carries on after a failed write. Nobody may be reading yet, so a test
// that writes first must stay within what the pipe holds.
void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(written, 0);
        done += static_cast<std::size_t>(written);
    }
}

// Every key until the input ends.
std::vector<Key> read_to_end(Keyboard& keyboard) {
    std::vector<Key> keys;
    // The loop tests whether there is a key, not its value, so a key with code 0 does not stop it.
    while (std::optional<Key> key = keyboard.read_key()) {
        keys.push_back(*key);
    }
    return keys;
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        read_end = ends[0];
        write_end = ends[1];
    }
    // A reader sees the end of input only once the write end is closed. Setting -1 makes a second
    // call harmless, so a test may close early and the destructor still call this.
    void close_writer() {
        if (write_end >= 0) {
            ::close(write_end);
            write_end = -1;
        }
    }
    ~Pipe() {
        close_writer();
        ::close(read_end);
    }
};

// A file with the given bytes, open for reading, deleted at the end.
struct TempFile {
    int fd = -1;
    explicit TempFile(const std::string& bytes) {
        // mkstemp writes the chosen name over the six X characters, so this must be a writable
        // array. The name is unlinked at once; the data lives on until the descriptor is closed,
        // even if the test fails.
        char name[] = "/tmp/velmorax_keys_XXXXXX";
        fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        ::unlink(name);
        // Writing leaves the file offset at the end, and the keyboard reads through this same
        // descriptor. Without the rewind after it the keyboard would find no bytes.
        write_all(fd, bytes);
        ::lseek(fd, 0, SEEK_SET);
    }
    ~TempFile() { ::close(fd); }
};

// --- standard input a file or a pipe ---------------------------------------

struct LineEndCase {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

// A carriage return gives 13, a line feed right after one gives 10, and any other line feed gives
// 13. So "\n\n\r\r\n" gives 13, 13, 13, 13, 10: only the last line feed follows a carriage return
// directly. A byte 0 in between breaks the pair. Strings holding a byte 0 are built with an
// explicit length, as they would otherwise stop at it.
const std::vector<LineEndCase> line_end_cases{
    {"carriage return", "1\r2\r", {ch('1'), ch(13), ch('2'), ch(13)}},
    {"line feed", "1\n2\n", {ch('1'), ch(13), ch('2'), ch(13)}},
    {"carriage return line feed", "1\r\n2\r\n", {ch('1'), ch(13), ch(10), ch('2'), ch(13), ch(10)}},
    {"empty lines", "\n\n\r\r\n", {ch(13), ch(13), ch(13), ch(13), ch(10)}},
    {"line feed then carriage return", "\n\r", {ch(13), ch(13)}},
    {"byte 0 is a bell", std::string("a\0b", 3), {ch('a'), other, ch('b')}},
    {"byte 0 breaks cr lf", std::string("\r\0\n", 3), {ch(13), other, ch(13)}},
    {"other bytes as they are", "\x1b\x7f\x08\x03\xe9\xff", {ch(27), ch(127), ch(8), ch(3), ch(0xe9), ch(0xff)}},
    {"no line end at the end", "12", {ch('1'), ch('2')}},
    {"nothing at all", "", {}},
};

class StreamLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(StreamLineEnds, OverAPipe) {
    Pipe pipe;
    write_all(pipe.write_end, GetParam().bytes);
    // Must come before read_to_end: reading and writing share this thread, so with the writer open
    // the last read_key would wait for ever.
    pipe.close_writer();
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    EXPECT_EQ(read_to_end(*keyboard), GetParam().keys);
    EXPECT_EQ(keyboard->read_key(), std::nullopt) << "the end of input stays";
}

TEST_P(StreamLineEnds, OverAFile) {
    TempFile file(GetParam().bytes);
    auto keyboard = platform::make_stream_keyboard(file.fd);
    EXPECT_EQ(read_to_end(*keyboard), GetParam().keys);
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

// GoogleTest takes only letters, digits and underscores in a test name, and the names within a
// suite must differ. "empty lines" becomes "empty_lines"; a case name with other punctuation would
// need more replacing here.
std::string line_end_name(const ::testing::TestParamInfo<LineEndCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

// The ten cases run through both tests of the suite, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(LineEnds, StreamLineEnds, ::testing::ValuesIn(line_end_cases), line_end_name);

// A CR LF split between two blocks is still one line end.
TEST(StreamKeyboard, CarriageReturnLineFeedAcrossABlockBoundary) {
    const std::size_t block = platform::stream_block_size;
    // One byte short of a block, so that the carriage return is the last byte of the first block
    // and the line feed the first of the second. With a block of 8 they would be at indexes 7 and
    // 8.
    std::string bytes(block - 1, 'a');
    bytes += "\r\nb\n";
    TempFile file(bytes);
    auto keyboard = platform::make_stream_keyboard(file.fd);
    const std::vector<Key> keys = read_to_end(*keyboard);
    // Each byte gives exactly one key, so a key has the index of its byte. This is an ASSERT
    // because the lines below index into the vector.
    ASSERT_EQ(keys.size(), bytes.size());
    EXPECT_EQ(keys[block - 1], ch(13));
    EXPECT_EQ(keys[block], ch(10));
    EXPECT_EQ(keys[block + 1], ch('b'));
    EXPECT_EQ(keys[block + 2], ch(13));
}

// A pipe is made to hold a whole block, and one that holds more is left so.
struct PipeSizeCase {
    const char* name;
    std::size_t size_before;  // 0: as the system makes it
    std::size_t size_after;
};

// Tries the size on a pipe of its own, because the system may refuse a capacity above its limit
// and that is no failure of the keyboard. The call returns the capacity set, or -1.
bool system_lets_a_pipe_hold(std::size_t size) {
    Pipe scratch;
    return ::fcntl(scratch.write_end, F_SETPIPE_SZ, static_cast<int>(size)) >= 0;
}

TEST(StreamKeyboard, APipeHoldsAtLeastABlock) {
    const std::size_t block = platform::stream_block_size;
    const PipeSizeCase cases[] = {
        {"as made", 0, block},
        {"smaller", block / 4, block},
        {"larger", 2 * block, 2 * block},
    };
    for (const PipeSizeCase& c : cases) {
        // The larger of the two sizes decides: "smaller" needs a whole block allowed, though it
        // starts with a quarter of one.
        if (!system_lets_a_pipe_hold(std::max(c.size_before, c.size_after))) {
            std::cout << "skipped " << c.name << ": the system keeps pipes smaller\n";
            continue;
        }
        Pipe pipe;
        if (c.size_before != 0) {
            ASSERT_GE(::fcntl(pipe.write_end, F_SETPIPE_SZ, static_cast<int>(c.size_before)), 0) << c.name;
        }
        auto keyboard = platform::make_stream_keyboard(pipe.read_end);
        // The capacity belongs to the pipe, so either end can report it. Making the keyboard is
        // enough to change it; no key has been read.
        EXPECT_EQ(static_cast<std::size_t>(::fcntl(pipe.read_end, F_GETPIPE_SZ)), c.size_after) << c.name;
    }
}

TEST(StreamKeyboard, KeyWaitingDoesNotBlockOnAnEmptyPipe) {
    Pipe pipe;
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    EXPECT_FALSE(keyboard->key_waiting());
    write_all(pipe.write_end, "xy");
    EXPECT_TRUE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), ch('x'));
    EXPECT_TRUE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), ch('y'));
    EXPECT_FALSE(keyboard->key_waiting());
    pipe.close_writer();
    // The end of input is not a waiting key. A caller that only polls key_waiting never learns of
    // the end; read_key has to tell it.
    EXPECT_FALSE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

TEST(StreamKeyboard, KeyWaitingOnAFile) {
    TempFile file("z");
    auto keyboard = platform::make_stream_keyboard(file.fd);
    EXPECT_TRUE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), ch('z'));
    // poll reports a regular file as readable even at its end, so this answer has to come from
    // there being no bytes left.
    EXPECT_FALSE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

TEST(StreamKeyboard, ReadKeyWaitsForTheWriter) {
    Pipe pipe;
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    // Whichever thread runs first, the keys are the same. The writer uses the pipe by reference,
    // so it must be joined before the pipe goes out of scope.
    std::thread writer([&] {
        write_all(pipe.write_end, "7\n");
        pipe.close_writer();
    });
    EXPECT_EQ(read_to_end(*keyboard), (std::vector<Key>{ch('7'), ch(13)}));
    writer.join();
}

TEST(StreamKeyboard, DiscardDropsWhatIsBuffered) {
    Pipe pipe;
    write_all(pipe.write_end, "abc");
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    EXPECT_EQ(keyboard->read_key(), ch('a'));
    // Drops "b" and "c", which were written before the call. The "d" written afterwards must still
    // come through, so discarding does not touch later input.
    keyboard->discard_waiting();
    EXPECT_FALSE(keyboard->key_waiting());
    write_all(pipe.write_end, "d");
    pipe.close_writer();
    EXPECT_EQ(read_to_end(*keyboard), std::vector<Key>{ch('d')});
}

TEST(StreamKeyboard, AClosedDescriptorIsTheEndOfInput) {
    auto keyboard = platform::make_stream_keyboard(-1);
    EXPECT_FALSE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

// Characters taken in blocks of at most `most`, and every other key one at
// a time, until the end of input.
std::vector<Key> read_to_end_in_blocks(platform::StreamKeyboard& keyboard, std::size_t most) {
    std::vector<Key> keys;
    std::vector<std::uint8_t> codes(most);
    for (;;) {
        // Gives 0 when the next key is not a character from 32 up, and also when nothing has been
        // read in yet, so 0 does not mean the end of input.
        const std::size_t count = keyboard.read_characters(codes.data(), most);
        EXPECT_LE(count, most);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_GE(codes[i], 32);
            keys.push_back(ch(codes[i]));
        }
        if (count > 0) {
            continue;
        }
        // read_key does what read_characters will not: it waits for more bytes, takes line ends
        // and control codes, and reports the end. This call is what lets the loop move on after a
        // count of 0.
        const std::optional<Key> key = keyboard.read_key();
        if (!key) {
            return keys;
        }
        keys.push_back(*key);
    }
}

TEST(StreamKeyboard, CharactersTakenInBlocksAreTheSameKeys) {
    std::vector<std::string> inputs;
    for (const LineEndCase& c : line_end_cases) {
        inputs.push_back(c.bytes);
    }
    // The 200 blanks and the "5" make a run of 201 characters, longer than the largest block
    // tried, so even 16 at a time it needs at least 13 takes.
    inputs.push_back(std::string(200, ' ') + "5\r\nab\rcd\n\n" + std::string(40, 'x'));
    std::string every_byte;
    for (int code = 0; code < 256; ++code) {
        // Every code is followed by a CR LF, so codes 13 and 10 also appear right before one, as
        // "\r\r\n" and "\n\r\n". The string is 768 bytes long.
        every_byte += static_cast<char>(code);
        every_byte += "\r\n";
    }
    inputs.push_back(every_byte);
    for (const std::string& bytes : inputs) {
        for (std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
            // Each keyboard gets a file of its own, since two reading through one descriptor would
            // share its offset and split the bytes between them.
            TempFile one_by_one(bytes);
            TempFile in_blocks(bytes);
            auto reference = platform::make_stream_keyboard(one_by_one.fd);
            auto keyboard = platform::make_stream_keyboard(in_blocks.fd);
            EXPECT_EQ(read_to_end_in_blocks(*keyboard, most), read_to_end(*reference)) << "most " << most;
        }
    }
}

// A line already read whole is taken as it stands when it holds only codes
// 32 to 255, however many blanks lead it, and no more than `most` of them;
// any other line is left to be read key by key.
struct PlainLineCase {
    const char* name;
    std::string bytes;
    // An empty optional means the take is refused. A refused line stays in the input, so it can
    // only be the last entry.
    std::vector<std::optional<std::string>> lines;  // what each take gives
    std::size_t most = 255;
};

TEST(StreamKeyboard, PlainLinesAreTakenWholeWithTheirBlanks) {
    constexpr std::size_t most = 255;
    const std::string blanks(most, ' ');
    // The limit counts the line without its end: 255 blanks are taken and 256 refused. Blanks with
    // no line end after them are refused too, as the line is not complete. In the last case the
    // first take must swallow both CR and LF, or the second would start at the line feed instead
    // of at "  2".
    std::vector<PlainLineCase> cases{
        {"blanks before a number", "   12\n", {"   12"}},
        {"as long as a line may be", blanks + "\n", {blanks}},
        {"one blank too many", blanks + " \n", {std::nullopt}},
        {"blanks past the longest line", blanks + blanks + "7\n", {std::nullopt}},
        {"a tab after blanks", "   \t1\n", {std::nullopt}},
        {"byte 0 after blanks", std::string("  \0 1\n", 6), {std::nullopt}},
        {"blanks to the end of the input", "    ", {std::nullopt}},
        {"nothing", "", {std::nullopt}},
        {"cr lf, then lf", "  1\r\n  2\n", {"  1", "  2"}},
    };
    // Blanks are passed over several at a time: every count around a step.
    for (std::size_t count = 1; count <= 40; ++count) {
        // The blank after the 9 is part of the line but not of its leading blanks: for a count of
        // 3 the take gives five characters and reports 3.
        const std::string line = std::string(count, ' ') + "9 ";
        cases.push_back({"blanks of each count", line + "\n", {line}});
        // Exactly 255 characters, for example 250 blanks and 5 x; the case after next adds one
        // more x and must be refused.
        const std::string longest = std::string(most - count, ' ') + std::string(count, 'x');
        cases.push_back({"blanks of each count in the longest line", longest + "\n", {longest}});
        cases.push_back({"blanks of each count in a line too long", longest + "x\n", {std::nullopt}});
    }
    // A limit that is not a whole number of steps.
    cases.push_back({"blanks up to a short limit", std::string(21, ' ') + "\n", {std::string(21, ' ')}, 21});
    // Here the blanks alone pass the limit of 21, so the line must be refused before its first
    // other character is reached.
    cases.push_back({"blanks past a short limit", std::string(40, ' ') + "9\n", {std::nullopt}, 21});
    for (const PlainLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        auto keyboard = platform::make_stream_keyboard(file.fd);
        // More than a check: take_plain_line works on bytes already read, and this call is what
        // brings them in. It is false only for the empty input.
        ASSERT_EQ(keyboard->key_waiting(), !c.bytes.empty());
        for (const std::optional<std::string>& line : c.lines) {
            // Starts at a value no accepted line can give, 256 for a limit of 255, so a take that
            // forgets to set it is noticed.
            std::size_t leading_spaces = c.most + 1;
            const std::optional<std::string_view> taken = keyboard->take_plain_line(c.most, leading_spaces);
            EXPECT_EQ(taken ? std::optional<std::string>(*taken) : std::nullopt, line);
            if (taken) {
                // For a line of blanks only, find_first_not_of gives npos, and the minimum turns
                // that into the length of the line. "   12" gives 3, and 21 blanks give 21.
                const std::size_t spaces = std::min(taken->find_first_not_of(' '), taken->size());
                EXPECT_EQ(leading_spaces, spaces) << "the spaces that open the line";
            }
        }
        // One key comes from each byte, so the number of keys left must equal the number of bytes
        // put in. A refused take that had consumed even one blank would show here.
        if (!c.lines.back()) {
            // Nothing was taken: every key is still there.
            EXPECT_EQ(read_to_end(*keyboard).size(), c.bytes.size());
        }
    }
}

TEST(StreamKeyboard, CharactersAreTakenOnlyWhenWaiting) {
    Pipe pipe;
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    std::array<std::uint8_t, 8> codes{};
    EXPECT_EQ(keyboard->read_characters(codes.data(), codes.size()), 0U) << "nothing read yet: no wait";
    write_all(pipe.write_end, "ab\rc");
    EXPECT_TRUE(keyboard->key_waiting());
    // Eight codes are asked for and four bytes were written, but the take stops before the
    // carriage return.
    EXPECT_EQ(keyboard->read_characters(codes.data(), codes.size()), 2U);
    EXPECT_EQ(codes[0], 'a');
    EXPECT_EQ(codes[1], 'b');
    EXPECT_EQ(keyboard->read_characters(codes.data(), codes.size()), 0U) << "Enter is not taken";
    EXPECT_EQ(keyboard->read_key(), ch(13));
    EXPECT_EQ(keyboard->read_characters(codes.data(), codes.size()), 1U);
    EXPECT_EQ(keyboard->read_characters(codes.data(), codes.size()), 0U) << "the pipe is empty: no wait";
    pipe.close_writer();
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

// --- the terminal ------------------------------------------------------------

// A pseudo-terminal in raw mode: the keyboard reads the slave side, the
// test types into the master side.
struct RawPty {
    int master = -1;
    int slave = -1;
    RawPty() {
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios settings{};
        ::tcgetattr(slave, &settings);
        ::cfmakeraw(&settings);
        // A read returns as soon as one byte is there and has no timer of its own, so the timeouts
        // seen in the tests are those of the keyboard.
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    // Returns once the master side has the bytes, which may be before the slave side can read
    // them. Tests that ask key_waiting right after typing need wait_for_bytes in between.
    void type(const std::string& bytes) { write_all(master, bytes); }
    // Waits until `count` bytes can be read from the slave side.
    void wait_for_bytes(int count) const {
        // Gives up after about five seconds. FIONREAD counts only what is still unread in the
        // terminal, so bytes the keyboard has already taken must not be part of the count.
        for (int attempt = 0; attempt < 5000; ++attempt) {
            int available = 0;
            ::ioctl(slave, FIONREAD, &available);
            if (available >= count) {
                return;
            }
            ::usleep(1000);
        }
        ADD_FAILURE() << "the typed bytes never arrived";
    }
    // Hangs up the slave side. The -1 keeps the destructor from closing the descriptor a second
    // time, when its number might already belong to another file.
    void close_master() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
    ~RawPty() {
        close_master();
        ::close(slave);
    }
};

std::unique_ptr<platform::TerminalKeyboard> terminal_keyboard(const RawPty& pty, int wake_fd = -1,
                                                             const platform::DecoderSettings& settings = {}) {
    return platform::make_terminal_keyboard(pty.slave, settings, wake_fd, {});
}

platform::DecoderSettings escape_timeout_of(long milliseconds) {
    platform::DecoderSettings settings;
    settings.escape_timeout = platform::DecoderTime{milliseconds};
    return settings;
}

void pause_for(long milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds{milliseconds}); }

// The keys the keyboard has within half a second, on top of `keys`; never
// waiting for a key that may not come.
std::vector<Key> keys_within_half_a_second(platform::Keyboard& keyboard, std::vector<Key> keys = {}) {
    // The full half second is always used, even after the expected keys have come, so that an
    // extra key is caught as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{500};
    while (std::chrono::steady_clock::now() < deadline) {
        if (keyboard.key_waiting()) {
            // Should read_key give nothing after all, a default Key goes into the list and the
            // comparison reports it, rather than an empty optional being read.
            keys.push_back(keyboard.read_key().value_or(Key{}));
        } else {
            pause_for(5);
        }
    }
    return keys;
}

TEST(TerminalKeyboard, DecodesTypedKeys) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    // Byte 127 comes out as 8 here, while the stream keyboard leaves it at 127. The two UTF-8
    // bytes c3 a9 make the single code 130.
    pty.type("\x1b[Aa\x7f\x1b[1;5D\xc3\xa9\x1b[3~\r\x03");
    const std::vector<Key> expected{Key{KeyName::up, 0}, ch('a'),  ch(8),  Key{KeyName::ctrl_left, 0},
                                    ch(130),             Key{KeyName::delete_key, 0}, ch(13), ch(3)};
    std::vector<Key> keys;
    // Reads exactly as many keys as are expected. The terminal stays open, so one read_key more
    // would wait for ever.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        keys.push_back(keyboard->read_key().value_or(Key{}));
    }
    EXPECT_EQ(keys, expected);
}

TEST(TerminalKeyboard, SequenceSplitBetweenWrites) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("\x1b[");
    // Makes sure both bytes can be read, so that the false below speaks of an incomplete sequence
    // and not of bytes still on their way.
    pty.wait_for_bytes(2);
    EXPECT_FALSE(keyboard->key_waiting()) << "half a sequence is no key yet";
    pty.type("6;5~");
    EXPECT_EQ(keyboard->read_key(), (Key{KeyName::ctrl_page_down, 0}));
}

TEST(TerminalKeyboard, LoneEscAfterTheTimeout) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("\x1b");
    // ESC could open a sequence, so read_key holds it until the escape timeout has passed with
    // nothing after it. Only then is the "q" typed, or the two might be taken together.
    EXPECT_EQ(keyboard->read_key(), ch(27));
    pty.type("q");
    EXPECT_EQ(keyboard->read_key(), ch('q'));
}

TEST(TerminalKeyboard, KeyWaiting) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    EXPECT_FALSE(keyboard->key_waiting());
    pty.type("ab");
    pty.wait_for_bytes(2);
    EXPECT_TRUE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), ch('a'));
    EXPECT_TRUE(keyboard->key_waiting());
    EXPECT_EQ(keyboard->read_key(), ch('b'));
    EXPECT_FALSE(keyboard->key_waiting());
}

TEST(TerminalKeyboard, DiscardWaitingDropsTypedAndDecodedKeys) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("xy");
    pty.wait_for_bytes(2);
    ASSERT_TRUE(keyboard->key_waiting());  // now decoded, inside the keyboard
    pty.type("z\x1b[");
    // Counts "z", ESC and "[" only: "x" and "y" have already left the terminal through
    // key_waiting.
    pty.wait_for_bytes(3);
    keyboard->discard_waiting();
    EXPECT_FALSE(keyboard->key_waiting());
    pty.type("q");
    // Also shows that the half sequence was dropped: a leftover ESC [ would have taken the "q" as
    // its next byte.
    EXPECT_EQ(keyboard->read_key(), ch('q'));
}

TEST(TerminalKeyboard, TerminalGoingAwayEndsInputForGood) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("k");
    EXPECT_EQ(keyboard->read_key(), ch('k'));
    pty.close_master();
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    EXPECT_FALSE(keyboard->key_waiting());
    // Discarding must not clear the ended state, which the read after it checks.
    keyboard->discard_waiting();
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

TEST(TerminalKeyboard, HangUpWhileWaitingEndsTheWait) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    std::thread closer([&] {
        ::usleep(20000);  // most likely the reader is waiting by now; either way it must end
        pty.close_master();
    });
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    // Joined before the pty is destroyed, since its destructor calls close_master too and both
    // change the same member.
    closer.join();
}

TEST(TerminalKeyboard, EndOfFileEndsInput) {
    // A pipe without a writer gives a plain end of file, a way of ending that involves no terminal
    // hang-up.
    Pipe pipe;
    pipe.close_writer();
    auto keyboard = platform::make_terminal_keyboard(pipe.read_end, platform::DecoderSettings{}, -1, {});
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
}

std::atomic<int> signals_caught{0};
// Runs inside whatever the reading thread was doing, so it does no more than add to an atomic
// counter.
extern "C" void count_signal(int) { signals_caught.fetch_add(1); }

// A signal alone (one that wrote nothing down the wake pipe) does not end
// the wait; a byte down the pipe (SIGWINCH in real use) is an event of its
// own and is drained, while read_key goes on to the next key.
TEST(TerminalKeyboard, OnlyTheWakePipeCutsTheWaitShort) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait sees EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    RawPty pty;
    int wake[2];
    // Non-blocking, so that reading the pipe until it is empty ends with an error instead of a
    // wait; the check that it is drained relies on this too.
    ASSERT_EQ(::pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
    auto keyboard = terminal_keyboard(pty, wake[0]);
    // Taken here because inside the lambda pthread_self would name the signalling thread, and the
    // signals must hit the thread that waits.
    const pthread_t reader = ::pthread_self();
    std::atomic<bool> stop{false};
    std::thread signaller([&] {
        for (int round = 0; round < 5; ++round) {
            ::pthread_kill(reader, SIGUSR1);
            ::usleep(2000);
        }
        ASSERT_EQ(::write(wake[1], "ww", 2), 2);
        while (!stop.load()) {
            ::usleep(1000);
        }
    });
    EXPECT_EQ(keyboard->wait_event().kind, platform::TerminalEvent::Kind::woken);
    // Must be set before the join, since the signaller loops until it sees it.
    stop = true;
    signaller.join();
    EXPECT_GE(signals_caught.load(), 1);
    char left = 0;
    // After the join both bytes have certainly been written. Had a signal ended the wait early,
    // they would still be in the pipe and this read would give 1, so the check also proves which
    // of the two woke the keyboard.
    EXPECT_EQ(::read(wake[0], &left, 1), -1) << "the wake pipe is drained";

    // The wake byte is written before the key, so read_key has to get past a woken event to reach
    // "r".
    ASSERT_EQ(::write(wake[1], "w", 1), 1);
    pty.type("r");
    EXPECT_EQ(keyboard->read_key(), ch('r'));
    EXPECT_FALSE(keyboard->read_error());
    ::close(wake[0]);
    ::close(wake[1]);
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// With an idle wake time a wait with nothing held comes back woken, so that
// the caller can look at the terminal; a key typed meanwhile still comes
// through, and a half sequence is waited for until its timeout, not woken.
TEST(TerminalKeyboard, AnIdleWaitIsWokenAfterTheIdleWakeTime) {
    RawPty pty;
    // The escape timeout is 1000 ms and the idle wake time 20 ms. The 200 ms gap below lies
    // between them: if a held half sequence counted as idle, woken would come long before the "A".
    auto keyboard = platform::make_terminal_keyboard(pty.slave, escape_timeout_of(1000), -1, {}, 20);
    EXPECT_EQ(keyboard->wait_event().kind, platform::TerminalEvent::Kind::woken);
    pty.type("\x1b[");
    pty.wait_for_bytes(2);
    std::thread typist([&] {
        pause_for(200);
        pty.type("A");
    });
    const platform::TerminalEvent event = keyboard->wait_event();
    typist.join();
    EXPECT_EQ(event.kind, platform::TerminalEvent::Kind::key) << "a held half sequence is no idle wait";
    EXPECT_EQ(event.key, Key{KeyName::up});
}

// The escape timeout the keyboard is given decides, over the terminal, when
// bytes that come apart still make one key. The gaps are wide of the
// timeouts, so that a busy machine cannot turn one case into the other.
TEST(TerminalKeyboard, TheEscapeTimeoutGivenDecidesASplitKey) {
    struct Case {
        long timeout;
        std::vector<Key> keys;
    };
    // The 300 ms gap is well inside the 1000 ms timeout, so ESC and "[D" join into one left key.
    // It is well past 20 ms, where ESC stands alone and "[" and "D" follow as plain characters.
    for (const Case& test : {Case{1000, {Key{KeyName::left, 0}}}, Case{20, {ch(27), ch('['), ch('D')}}}) {
        RawPty pty;
        auto keyboard = terminal_keyboard(pty, -1, escape_timeout_of(test.timeout));
        pty.type("\x1b");
        pty.wait_for_bytes(1);
        std::vector<Key> keys;
        // Asking also makes the keyboard take in the ESC before the pause. On a slow machine the
        // 20 ms may already be over, and the key is then kept as the first of the list.
        if (keyboard->key_waiting()) {
            keys.push_back(keyboard->read_key().value_or(Key{}));
        }
        pause_for(300);
        pty.type("[D");
        EXPECT_EQ(keys_within_half_a_second(*keyboard, keys), test.keys) << "timeout " << test.timeout;
    }
}

// At the terminal a line feed is the second half of CR LF only when it
// comes within the escape timeout of the carriage return.
TEST(TerminalKeyboard, ALateLineFeedIsAnEnterOfItsOwn) {
    struct Case {
        long timeout;
        std::string first;
        long gap;  // -1: no pause
        std::vector<Key> keys;
    };
    // With a gap of 300 ms, a timeout of 100 makes the line feed a second Enter, and one of 2000
    // makes it part of the first. A paired line feed gives no key at all here, unlike the stream
    // keyboard, which reports it as 10.
    const std::vector<Case> cases{
        {100, "\r\nx", -1, {ch(13), ch('x')}},
        {100, "\r", 300, {ch(13), ch(13), ch('x')}},
        {2000, "\r", 300, {ch(13), ch('x')}},
    };
    for (const Case& test : cases) {
        RawPty pty;
        auto keyboard = terminal_keyboard(pty, -1, escape_timeout_of(test.timeout));
        pty.type(test.first);
        std::vector<Key> keys{keyboard->read_key().value_or(Key{})};
        if (test.gap >= 0) {
            pause_for(test.gap);
            pty.type("\nx");
        }
        EXPECT_EQ(keys_within_half_a_second(*keyboard, keys), test.keys)
            << "timeout " << test.timeout << " gap " << test.gap;
    }
}

// Batch input keeps CR LF as one line end however far apart they come.
TEST(StreamKeyboard, ALateLineFeedStillBelongsToTheCarriageReturn) {
    Pipe pipe;
    auto keyboard = platform::make_stream_keyboard(pipe.read_end);
    write_all(pipe.write_end, "\r");
    EXPECT_EQ(keyboard->read_key(), ch(13));
    pause_for(300);
    write_all(pipe.write_end, "\n");
    pipe.close_writer();
    // A 10 means the line feed was paired with the carriage return read 300 ms earlier; as an
    // Enter of its own it would be 13.
    EXPECT_EQ(read_to_end(*keyboard), std::vector<Key>{ch(10)});
}

TEST(TerminalKeyboard, TheSuspendCharacterWhenGiven) {
    platform::DecoderSettings settings;
    // 26 is byte 0x1a. Raw mode keeps the terminal from turning it into a signal, so it reaches
    // the keyboard as a byte. The 0x19 typed after it shows that only the exact code given is
    // changed.
    settings.suspend_character = 26;
    RawPty pty;
    auto keyboard = terminal_keyboard(pty, -1, settings);
    pty.type("a\x1a\x19");
    EXPECT_EQ(keyboard->read_key(), ch('a'));
    EXPECT_EQ(keyboard->read_key(), (Key{KeyName::suspend, 0}));
    EXPECT_EQ(keyboard->read_key(), ch(25));
}

// A terminal's answer that comes slowly, past the escape timeout, and a
// mouse report, between typed keys: only the typed keys come out.
TEST(TerminalKeyboard, SlowAnswersAndMouseReportsAreNoKeys) {
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("x\x1b]11;rgb:");
    EXPECT_EQ(keyboard->read_key(), ch('x'));
    pause_for(250);
    EXPECT_FALSE(keyboard->key_waiting());
    // The first part finishes the answer begun before the pause, closed by the bell. The report is
    // ESC [ M and three bytes more, here a blank, 0xff and 0xe0; if fewer were skipped, the rest
    // would appear as keys before "y".
    pty.type("0000/0000/0000\a\x1b[M \xff\xe0y");
    EXPECT_EQ(keyboard->read_key(), ch('y'));
    EXPECT_FALSE(keyboard->key_waiting());
}

// A read that fails is no end of file: the keyboard says why it ended.
TEST(StreamKeyboard, AFailedReadEndsTheInputWithTheReason) {
    // A directory can be opened for reading, but read on it fails with EISDIR, which gives a
    // dependable read error without special set-up.
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    auto keyboard = platform::make_stream_keyboard(directory);
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    EXPECT_EQ(keyboard->read_error(), platform::SystemError{EISDIR});
    EXPECT_EQ(keyboard->read_key(), std::nullopt);
    ::close(directory);
    // The counterpart: a plain end of file gives the same empty key but leaves no error, so
    // read_error is what tells the two apart.
    Pipe pipe;
    pipe.close_writer();
    auto ended = platform::make_stream_keyboard(pipe.read_end);
    EXPECT_EQ(ended->read_key(), std::nullopt);
    EXPECT_FALSE(ended->read_error());
}

// The terminal's cursor-style answer is an event of its own, before the
// keys typed after it, and never a key; read_key passes over it.
TEST(TerminalKeyboard, CursorStyleAnswerIsAnEventAndNoKey) {
    using Kind = platform::TerminalEvent::Kind;
    RawPty pty;
    auto keyboard = terminal_keyboard(pty);
    pty.type("x\x1bP1$r");
    pty.wait_for_bytes(6);
    EXPECT_EQ(keyboard->read_key(), ch('x'));
    ::usleep(100'000);  // longer than the Esc timeout
    EXPECT_FALSE(keyboard->key_waiting());
    // Completes the answer with style 5, closed by ESC and a backslash. The carriage return in the
    // same write must stay behind as a separate event.
    pty.type("5 q\x1b\\\r");
    const platform::TerminalEvent answer = keyboard->wait_event();
    EXPECT_EQ(answer.kind, Kind::cursor_style);
    EXPECT_EQ(answer.cursor_style, 5);
    const platform::TerminalEvent enter = keyboard->wait_event();
    EXPECT_EQ(enter.kind, Kind::key);
    EXPECT_EQ(enter.key, ch(13));
    pty.type("\x1bP1$r2 q\x1b\\y");
    EXPECT_EQ(keyboard->read_key(), ch('y'));
    pty.close_master();
    EXPECT_EQ(keyboard->wait_event().kind, Kind::ended);
}

// Enter typed while the terminal was still cooked arrives as a line feed
// (ICRNL): it is Enter all the same.
TEST(TerminalKeyboard, EnterTypedAheadWhileCookedIsEnter) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ::tcgetattr(slave, &cooked);
    // The translation happens as bytes arrive, so "\r" is stored as a line feed and stays one
    // after the switch to raw mode. RawPty would not do here, being raw before anything can be
    // typed.
    cooked.c_iflag |= ICRNL;
    cooked.c_lflag |= ICANON;
    ::tcsetattr(slave, TCSANOW, &cooked);
    write_all(master, "5\r");
    for (int attempt = 0; attempt < 5000; ++attempt) {
        int available = 0;
        ::ioctl(slave, FIONREAD, &available);
        // Two bytes are the "5" and the line feed. Switching to raw mode before they have arrived
        // would miss the case under test.
        if (available >= 2) {
            break;
        }
        ::usleep(1000);
    }
    // The new settings are applied with TCSANOW, which keeps input already typed; TCSAFLUSH would
    // throw it away.
    termios raw = cooked;
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    auto keyboard = platform::make_terminal_keyboard(slave, platform::DecoderSettings{}, -1, {});
    EXPECT_EQ(keyboard->read_key(), ch('5'));
    EXPECT_EQ(keyboard->read_key(), ch(13));
    ::close(master);
    ::close(slave);
}

TEST(TerminalKeyboard, TerminfoKeyStrings) {
    RawPty pty;
    ::setenv("TERM", "xterm", 1);
    // Looks up the terminal named by TERM, so the variable is set first. The setting stays for the
    // rest of the test process.
    const std::vector<platform::KeySequence> sequences = platform::terminfo_key_sequences(pty.slave);
    if (sequences.empty()) {
        GTEST_SKIP() << "no terminfo entry for xterm here";
    }
    // Bytes and key must match in the same entry; the right bytes listed under another key do not
    // count.
    auto has = [&](const std::string& bytes, Key key) {
        for (const platform::KeySequence& sequence : sequences) {
            if (sequence.bytes == bytes && sequence.key == key) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("\x1bOD", Key{KeyName::left, 0}));
    EXPECT_TRUE(has("\x1bOP", Key{KeyName::function, 1}));
    EXPECT_TRUE(has("\x1b[3~", Key{KeyName::delete_key, 0}));

    auto keyboard = platform::make_terminal_keyboard(pty.slave, platform::DecoderSettings{}, -1, sequences);
    // ESC O D is one of the strings found above. For function keys the code of the Key holds the
    // number, 12 for the second sequence.
    pty.type("\x1bOD\x1b[24~");
    EXPECT_EQ(keyboard->read_key(), (Key{KeyName::left, 0}));
    EXPECT_EQ(keyboard->read_key(), (Key{KeyName::function, 12}));
}

}  // namespace
