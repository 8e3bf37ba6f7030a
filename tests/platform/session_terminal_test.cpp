// The session's terminal over a stand-in for the signal handlers: the news
// they leave is read in one place, and a paint that news came before or
// during is made whole, whatever the window's size did.

#include "platform/session_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fd_keyboard.h"
#include "platform/terminal_renderer.h"
#include "support/sample_frames.h"

namespace {

using platform::SignalNews;

constexpr SignalNews no_news{};
constexpr SignalNews continued{false, true};
constexpr SignalNews resized{true, false};

// Each look at the news takes the next one scripted; none left, nothing.
struct ScriptedSignals final : platform::SignalSide {
    std::deque<SignalNews> news;
    platform::SystemError background;  // EIO: left in the background for good
    int suspends = 0;
    std::string restore;

    platform::SystemError take_terminal_back() override { return background; }
    SignalNews take_signal_news() override {
        if (news.empty()) {
            return {};
        }
        const SignalNews next = news.front();
        news.pop_front();
        return next;
    }
    void suspend_job() override { ++suspends; }
    void publish_restore(std::string_view bytes, std::string_view) override { restore = bytes; }
    void note_question_asked() override {}
    void note_question_answered() override {}
};

// A pipe both ends of which the test holds.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe() {
        ::close(read_end);
        ::close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    std::string drain() const {
        std::string bytes;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(read_end, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
};

testing_support::SampleFrame frame_with(std::string_view text) {
    testing_support::SampleFrame frame;
    frame.fill(0x1f);
    frame.text(3, 5, text, 0x1e);
    return frame;
}

// The second of two presents, with the news of its looks scripted; what
// the renderer alone would make of the same steps.
struct PaintCase {
    const char* name;
    std::vector<SignalNews> looks;
    bool whole_first;       // the frame painted whole rather than as a difference
    int whole_repaints_after;  // the frame painted again whole after its bytes went out
};

TEST(SessionTerminal, NewsBeforeOrDuringAPaintMakesItWhole) {
    const PaintCase cases[] = {
        {"no news", {}, false, 0},
        {"a continue before the paint", {continued}, true, 0},
        {"a resize before the paint", {resized}, true, 0},
        {"a continue while the paint went out", {no_news, continued}, false, 1},
        {"a resize while the paint went out", {no_news, resized}, false, 1},
        {"a continue before and one during", {continued, no_news, continued}, true, 1},
        {"two continues during, one after the other", {no_news, continued, continued}, false, 2},
    };
    const testing_support::SampleFrame first = frame_with("first");
    const testing_support::SampleFrame second = frame_with("second");
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe screen;
        ScriptedSignals signals;
        platform::SessionTerminal terminal(screen.write_end, {}, nullptr, signals);
        platform::TerminalRenderer expected;
        terminal.present(first.frame());
        EXPECT_EQ(screen.drain(), expected.render(first.frame()));

        signals.news.assign(c.looks.begin(), c.looks.end());
        terminal.present(second.frame());
        if (c.whole_first) {
            expected.repaint_all();
        }
        std::string bytes = expected.render(second.frame());
        for (int i = 0; i < c.whole_repaints_after; ++i) {
            expected.repaint_all();
            bytes += expected.render(second.frame());
        }
        EXPECT_EQ(screen.drain(), bytes);
        EXPECT_TRUE(signals.news.empty()) << "news left unread";
    }
}

// Left in the background for good: nothing drawn, no key read, and the
// reason is the keyboard's.
TEST(SessionTerminal, LeftInTheBackgroundItDrawsAndReadsNothing) {
    Pipe screen;
    Pipe keys;
    ASSERT_EQ(::write(keys.write_end, "x", 1), 1);
    ScriptedSignals signals;
    signals.background = platform::SystemError{EIO};
    platform::SessionTerminal terminal(screen.write_end, {},
                                       platform::make_terminal_keyboard(keys.read_end, {}, -1, {}), signals);
    terminal.present(frame_with("first").frame());
    terminal.bell();
    EXPECT_EQ(screen.drain(), "");
    EXPECT_EQ(terminal.read_key(), std::nullopt);
    EXPECT_FALSE(terminal.key_waiting());
    EXPECT_EQ(terminal.read_error(), platform::SystemError{EIO});
}

// The wait's events as its caller takes them: news repaints and the wait
// goes on, the suspend key stops the job, a key comes back.
TEST(SessionTerminal, TheWaitRepaintsForNewsAndStopsForTheSuspendKey) {
    struct Case {
        const char* name;
        std::vector<SignalNews> looks;
        std::string typed;
        int whole_repaints;
        int suspends;
    };
    const Case cases[] = {
        {"a key", {}, "x", 0, 0},
        {"a resize, then the key", {no_news, resized}, "x", 1, 0},
        {"a continue, then the key", {no_news, continued}, "x", 1, 0},
        {"the suspend key, then the key", {}, "\x1ax", 0, 1},
    };
    const testing_support::SampleFrame shown = frame_with("shown");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe screen;
        Pipe keys;
        ScriptedSignals signals;
        platform::DecoderSettings settings;
        settings.suspend_character = 0x1a;
        platform::SessionTerminal terminal(screen.write_end, {},
                                           platform::make_terminal_keyboard(keys.read_end, settings, -1, {}),
                                           signals);
        platform::TerminalRenderer expected;
        terminal.present(shown.frame());
        EXPECT_EQ(screen.drain(), expected.render(shown.frame()));
        signals.news.assign(c.looks.begin(), c.looks.end());
        ASSERT_EQ(::write(keys.write_end, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
        EXPECT_EQ(terminal.read_key(), platform::character_key('x'));
        std::string bytes;
        for (int i = 0; i < c.whole_repaints; ++i) {
            expected.repaint_all();
            bytes += expected.render(shown.frame());
        }
        EXPECT_EQ(screen.drain(), bytes);
        EXPECT_EQ(signals.suspends, c.suspends);
        EXPECT_TRUE(signals.news.empty()) << "news left unread";
    }
}

}  // namespace
