// The descriptor stream and the whole reads and writes under it, and the
// redirected text screen over it: the bytes and stream column of the codes
// written out one at a time, through it and through any other stream,
// whatever the texts.

#include "platform/fd_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "support/fake_devices.h"

namespace {

using testing_support::ConsoleFakes;
using testing_support::MemoryStream;

// An unnamed temporary file; what reached it is read back from the start.
class TemporaryFile {
public:
    // The temporary file has no name to clean up: closing the stream in the destructor also
    // deletes it.
    TemporaryFile() : file_(std::tmpfile()) {}
    ~TemporaryFile() {
        // std::tmpfile returns null when it fails, and null must not reach fclose.
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // A copy would hold the same FILE pointer and close it a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The descriptor still belongs to file_, so callers must not close it. Writes through it
    // bypass stdio's buffer.
    int fd() const { return fileno(file_); }

    std::string contents() const {
        std::string bytes;
        char block[4096];
        off_t at = 0;
        for (;;) {
            // pread takes its own offset and leaves the file's position alone, so a test can look
            // at the contents between two writes and the next write still lands at the end. Zero
            // means the end and a negative result an error; either way the bytes gathered so far
            // are returned.
            const ssize_t got = ::pread(fd(), block, sizeof block, at);
            if (got <= 0) {
                return bytes;
            }
            bytes.append(block, static_cast<std::size_t>(got));
            at += got;
        }
    }

private:
    std::FILE* file_;
};

// Behind the console's own buffer the stream keeps nothing back.
TEST(FdStream, WritesReachTheFileAtOnce) {
    TemporaryFile file;
    platform::FdStream stream(file.fd());
    EXPECT_EQ(stream.write("abc"), platform::SystemError{});
    EXPECT_EQ(file.contents(), "abc");
    // An empty write succeeds and adds nothing, so the next byte follows "abc" directly.
    EXPECT_EQ(stream.write(""), platform::SystemError{});
    EXPECT_EQ(stream.write("d"), platform::SystemError{});
    EXPECT_EQ(file.contents(), "abcd");
}

// A failed write or read is a value carrying the errno, never an end of
// the process and never a word on standard error.
TEST(FdStream, FailuresComeBackWithTheirErrno) {
    // On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without filling
    // one.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(platform::FdStream(full).write("x"), platform::SystemError{ENOSPC});
    ::close(full);
    EXPECT_EQ(platform::FdStream(-1).write("x"), platform::SystemError{EBADF});
    // The same bad descriptor that gives EBADF for one byte must give no error for zero bytes.
    EXPECT_EQ(platform::write_all(-1, ""), platform::SystemError{}) << "nothing to write, nothing written";

    // A directory can be opened for reading, but reading bytes from it fails with EISDIR, so the
    // open succeeds and only the read fails.
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    char byte = 0;
    const platform::ReadResult from_directory = platform::read_block(directory, &byte, 1);
    EXPECT_EQ(from_directory.error, platform::SystemError{EISDIR});
    EXPECT_EQ(from_directory.count, 0U);
    ::close(directory);

    TemporaryFile file;
    // The raw write leaves the file position at 2, so the first read starts at the end. Count 0
    // without an error is how the end is told from a failure. After the seek to 0, two bytes come
    // back for a request of four: a short read is no error either.
    ASSERT_EQ(::write(file.fd(), "ab", 2), 2);
    char bytes[4]{};
    const platform::ReadResult read = platform::read_block(file.fd(), bytes, sizeof bytes);
    EXPECT_EQ(read.count, 0U) << "at the end of the file";
    EXPECT_FALSE(read.error);
    ASSERT_EQ(::lseek(file.fd(), 0, SEEK_SET), 0);
    const platform::ReadResult again = platform::read_block(file.fd(), bytes, sizeof bytes);
    EXPECT_EQ(again.count, 2U);
    EXPECT_FALSE(again.error);
}

// ---- The text screen over a descriptor stream ----------------------------------

enum class Step { print_text, print_line, put_chars, new_line, beep };

// The text is ignored for new_line and beep.
struct Action {
    Step step;
    std::string text;
};

struct Outcome {
    std::string bytes;
    std::vector<int> columns;  // the stream column after each action
};

// Each case here must have the same meaning as in ReferenceStream::perform; a new step needs
// adding to both.
void perform(console::Console& console, const Action& action) {
    switch (action.step) {
        case Step::print_text:
            console.print_text(action.text);
            break;
        case Step::print_line:
            console.print_line(action.text);
            break;
        case Step::put_chars:
            console.put_chars(action.text);
            break;
        case Step::new_line:
            console.new_line();
            break;
        case Step::beep:
            console.beep();
            break;
    }
}

// The stream written out one code at a time, with the item rule: what both
// paths must give.
struct ReferenceStream {
    Outcome outcome;
    // Columns count from 1 and stop at 255.
    int column = 1;

    void line_end() {
        outcome.bytes += "\r\n";
        column = 1;
    }
    void codes(std::string_view text) {
        for (char c : text) {
            const auto code = static_cast<std::uint8_t>(c);
            // Each of the two codes makes a full line end by itself, so a text holding "\r\n"
            // comes out as two line ends.
            if (code == 10 || code == 13) {
                line_end();
            } else {
                outcome.bytes.push_back(c);
                if (code == 9) {
                    // The tab goes out as one byte, and only the column jumps, to the next of 9,
                    // 17, 25 and so on. From column 4, 3 / 8 * 8 + 9 gives 9; from 9 it gives 17;
                    // from 250 it would give 257 and is held at 255.
                    column = std::min((column - 1) / 8 * 8 + 9, 255);
                } else if (code == 11 || code == 12) {
                    // These two codes go out unchanged, without a line end, yet the column starts
                    // again at 1.
                    column = 1;
                } else {
                    // All remaining codes take one column, control codes such as 0 and 7 included.
                    column = std::min(column + 1, 255);
                }
            }
        }
    }
    void item(std::string_view text) {
        // An item may fill the line through column 80: at column 41, 40 bytes fit and 41 do not.
        // The size is in bytes, so a tab counts as one. The check against 81 comes first because
        // 81 - column would turn negative beyond it and become a huge unsigned number.
        const bool fits = column <= 81 && text.size() <= static_cast<std::size_t>(81 - column);
        // An empty item never breaks the line, and neither does one starting at column 1, however
        // long. The break comes before the item; the item itself is not split.
        if (!text.empty() && column > 1 && !fits) {
            line_end();
        }
        codes(text);
    }
    void perform(const Action& action) {
        switch (action.step) {
            case Step::print_text:
                item(action.text);
                break;
            case Step::print_line:
                item(action.text);
                line_end();
                break;
            case Step::put_chars:
                // Plain characters skip the item rule and run past column 80 without a break.
                codes(action.text);
                break;
            case Step::new_line:
                line_end();
                break;
            case Step::beep:
                // The bell is an ordinary code here, so it moves the column on by one.
                codes("\a");
                break;
        }
        outcome.columns.push_back(column);
    }
};

Outcome reference(const std::vector<Action>& actions) {
    ReferenceStream stream;
    for (const Action& action : actions) {
        stream.perform(action);
    }
    return stream.outcome;
}

Outcome through_memory(const std::vector<Action>& actions) {
    ConsoleFakes fakes(false, false);
    Outcome outcome;
    for (const Action& action : actions) {
        perform(fakes.console, action);
        outcome.columns.push_back(console::ConsoleProbe::stream_column(fakes.console));
    }
    outcome.bytes = fakes.output_bytes();
    return outcome;
}

Outcome through_descriptor(const std::vector<Action>& actions) {
    TemporaryFile file;
    // The stream is declared before the console that writes to it, so it is destroyed after the
    // console.
    platform::FdStream stream(file.fd());
    ConsoleFakes fakes;
    console::Console console(
        testing_support::fake_devices(nullptr, fakes.keyboard, stream, fakes.errors, fakes.process, false, false));
    Outcome outcome;
    for (const Action& action : actions) {
        perform(console, action);
        outcome.columns.push_back(console::ConsoleProbe::stream_column(console));
    }
    // The console buffers its output, so without this flush the file could lack the last bytes
    // when it is read.
    console.flush();
    outcome.bytes = file.contents();
    return outcome;
}

// Both paths are checked against the reference rather than only against each other, so a mistake
// they share still shows.
void expect_same_through_descriptors(const std::vector<Action>& actions, const std::string& what) {
    const Outcome expected = reference(actions);
    const Outcome in_memory = through_memory(actions);
    EXPECT_EQ(in_memory.bytes, expected.bytes) << what << ", in memory";
    EXPECT_EQ(in_memory.columns, expected.columns) << what << ", in memory";
    const Outcome actual = through_descriptor(actions);
    EXPECT_EQ(actual.bytes, expected.bytes) << what << ", through a descriptor";
    EXPECT_EQ(actual.columns, expected.columns) << what << ", through a descriptor";
}

std::string text_of(char c, std::size_t length) { return std::string(length, c); }

TEST(RedirectedToADescriptor, SameBytesAndColumnsForEachCodeAtEachPlace) {
    // The codes with a column rule of their own, 9 to 13, are joined by their neighbours 8 and 14
    // and by values at the edges of the ranges.
    const std::vector<int> codes = {0, 7, 8, 9, 10, 11, 12, 13, 14, 31, 32, 127, 128, 205, 255};
    const std::vector<std::size_t> lengths = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 80};
    for (int code : codes) {
        for (std::size_t length : lengths) {
            // First, middle and last place; for lengths 1 and 2 some of these coincide and the
            // case simply repeats.
            for (std::size_t place : {std::size_t{0}, length / 2, length - 1}) {
                std::string text = text_of('k', length);
                text[place] = static_cast<char>(code);
                // "abc" leaves the column at 4, so the text starts away from the margin. At length
                // 80 it no longer fits in the remaining 77 columns and the item rule breaks the
                // line first.
                expect_same_through_descriptors(
                    {{Step::print_text, "abc"}, {Step::print_text, text}, {Step::print_line, text}},
                    "code " + std::to_string(code) + " at " + std::to_string(place) + " of " +
                        std::to_string(length));
            }
        }
    }
}

TEST(RedirectedToADescriptor, ItemRuleLineEndsAndBells) {
    // The 40 a's end at column 41, where 41 b's miss by one and go to a new line. The empty
    // print_text gives nothing, the empty print_line just a line end. After the bell, the 90 d's
    // run on to column 92, so even the single "e" needs a break before it.
    expect_same_through_descriptors({{Step::print_text, text_of('a', 40)},
                                     {Step::print_text, text_of('b', 41)},
                                     {Step::print_line, text_of('c', 79)},
                                     {Step::print_text, ""},
                                     {Step::print_line, ""},
                                     {Step::new_line, ""},
                                     {Step::beep, ""},
                                     {Step::put_chars, text_of('d', 90)},
                                     {Step::print_line, "e"},
                                     {Step::print_text, "tab\there\t"},
                                     {Step::print_line, "x\ty"}},
                                    "mixed items");
}

TEST(RedirectedToADescriptor, TextsLongerThanABlockKeepEveryByteAndTheColumn) {
    std::string with_codes = text_of('z', 5000);
    for (std::size_t place : {0, 2047, 2048, 2049, 4095, 4096, 4999}) {
        // Even places get a line feed and odd ones a tab, so both kinds sit next to 2048 and 4096.
        // The long runs between them also hold the column at 255, where a tab must not move it.
        with_codes[place] = place % 2 == 0 ? '\n' : '\t';
    }
    expect_same_through_descriptors({{Step::print_text, "start"},
                                     {Step::print_text, text_of('y', 5000)},
                                     {Step::print_line, with_codes},
                                     {Step::put_chars, text_of('w', 300)}},
                                    "long texts");
}

TEST(RedirectedToADescriptor, RandomTextsMatch) {
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced by
    // its number.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length_of(0, 120);
    std::uniform_int_distribution<int> code_of(0, 255);
    // The range must cover exactly the values of Step, since the number is cast to it below.
    std::uniform_int_distribution<int> step_of(0, 4);
    std::uniform_int_distribution<int> plain_or_any(0, 3);
    for (int round = 0; round < 50; ++round) {
        std::vector<Action> actions;
        for (int i = 0; i < 40; ++i) {
            std::string text;
            const int length = length_of(random);
            const bool any_codes = plain_or_any(random) == 0;
            for (int k = 0; k < length; ++k) {
                const int code = code_of(random);
                // About one text in four keeps arbitrary codes. In the others, codes below 32 are
                // raised by 32, so 10 becomes 42 and long stretches stay free of control codes.
                text.push_back(static_cast<char>(any_codes || code >= 32 ? code : code + 32));
            }
            actions.push_back({static_cast<Step>(step_of(random)), text});
        }
        expect_same_through_descriptors(actions, "round " + std::to_string(round));
    }
}

TEST(RedirectedToADescriptor, ReportsWrittenStraightToTheStreamStayInOrder) {
    TemporaryFile file;
    platform::FdStream stream(file.fd());
    ConsoleFakes fakes;
    console::Console console(
        testing_support::fake_devices(nullptr, fakes.keyboard, stream, fakes.errors, fakes.process, false, false));
    console.print_text("before");
    // The direct text must come after the buffered "before", and its "\n" stays a single byte,
    // unlike one passed to print_text.
    console.write_standard_output("|direct\n|");
    console.print_line("after");
    console.flush();
    EXPECT_EQ(file.contents(), "before|direct\n|after\r\n");
}

// A clear in redirected mode is put off; whoever looks at the cells sees it.
TEST(RedirectedToADescriptor, ClearsShowInTheCellsWhenLookedAt) {
    ConsoleFakes fakes(false, false);
    fakes.console.set_colour(1, 2);
    fakes.console.clear_screen();
    fakes.console.set_colour(4, 5);  // after the clear: not the clear's colour
    // The attribute holds the second colour in the high four bits and the first in the low four:
    // colours 1 and 2 give 0x21, and 4 and 5 give 0x54.
    EXPECT_EQ(fakes.cell_at(25, 80), (console::Cell{' ', 0x21}));
    EXPECT_EQ(fakes.cell_at(1, 1), (console::Cell{' ', 0x21}));
    fakes.console.clear_screen();
    // The key line is switched on while the clear is still put off. The clear has to take effect
    // beneath it: row 10 is blank and row 25 shows the keys.
    fakes.console.toggle_key_line();
    EXPECT_EQ(fakes.cell_at(10, 40), (console::Cell{' ', 0x54}));
    EXPECT_EQ(fakes.cell_at(25, 1), (console::Cell{'1', 0x54}));
    fakes.console.clear_screen();  // with the key line shown
    // Clearing keeps the key line in row 25, while row 24 just above it is blank in the same
    // column.
    EXPECT_EQ(fakes.cell_at(25, 9), (console::Cell{'2', 0x54}));
    EXPECT_EQ(fakes.cell_at(24, 9), (console::Cell{' ', 0x54}));
}

}  // namespace
