#include "platform/fd_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/terminfo.h"

namespace platform {

namespace {

DecoderTime monotonic_now() {
    return std::chrono::duration_cast<DecoderTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// What one poll or read came to.
enum class IoResult { ready, nothing, interrupted, ended, failed };

IoResult poll_readable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    const int result = ::poll(&entry, 1, timeout_ms);
    if (result > 0) {
        return IoResult::ready;  // data, hang-up or error: the read tells which
    }
    if (result == 0 || errno == EAGAIN) {
        return IoResult::nothing;
    }
    return errno == EINTR ? IoResult::interrupted : IoResult::failed;
}

IoResult read_some(int fd, char* buffer, std::size_t size, std::size_t& count) {
    const ssize_t result = ::read(fd, buffer, size);
    if (result > 0) {
        count = static_cast<std::size_t>(result);
        return IoResult::ready;
    }
    count = 0;
    if (result == 0) {
        return IoResult::ended;
    }
    if (errno == EINTR) {
        return IoResult::interrupted;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? IoResult::nothing : IoResult::failed;
}

// The system's reason goes to standard error; the run-time error that
// follows says only that the device failed.
void report_read_error(int error) {
    constexpr std::string_view prefix = "velmorax: cannot read standard input: ";
    const std::string_view reason = std::strerror(error);
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, reason.data(), reason.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
}

// How the input ended, kept by both keyboards.
struct InputEnd {
    bool ended = false;
    int error = 0;

    // Records an ended or failed result and passes the result on.
    IoResult note(IoResult result) {
        switch (result) {
            case IoResult::failed:
                if (!ended) {
                    error = errno;
                    report_read_error(error);
                }
                ended = true;
                break;
            case IoResult::ended:
                ended = true;
                break;
            default:
                break;
        }
        return result;
    }
};

// Empties the non-blocking wake pipe.
void drain(int fd) {
    std::array<char, 64> bytes{};
    while (::read(fd, bytes.data(), bytes.size()) > 0) {
    }
}

class FdTerminalKeyboard final : public TerminalKeyboard {
public:
    FdTerminalKeyboard(int fd, const DecoderSettings& settings, int wake_fd,
                       const std::vector<KeySequence>& extra_sequences)
        : fd_(fd), wake_fd_(wake_fd), decoder_(settings, extra_sequences) {}

    void set_cursor_style_hook(std::function<void(int)> hook) { on_cursor_style_ = std::move(hook); }

    bool key_waiting() override {
        if (end_.ended) {
            return false;
        }
        if (decoder_.key_ready(monotonic_now())) {
            return true;
        }
        if (end_.note(poll_readable(fd_, 0)) == IoResult::ready) {
            read_into_decoder();
        }
        return !end_.ended && decoder_.key_ready(monotonic_now());
    }

    std::optional<Key> read_key() override {
        for (;;) {
            bool woken = false;
            std::optional<Key> key = wait_key(woken);
            if (!woken) {
                return key;
            }
        }
    }

    std::optional<Key> wait_key(bool& woken) override {
        woken = false;
        while (!end_.ended) {
            if (std::optional<Key> key = decoder_.next_key(monotonic_now())) {
                return key;
            }
            switch (end_.note(poll_terminal_and_wake())) {
                case IoResult::ready:
                    read_into_decoder();
                    break;
                case IoResult::interrupted:
                    if (woken_by_pipe()) {
                        woken = true;
                        return std::nullopt;
                    }
                    break;
                default:
                    break;
            }
        }
        return std::nullopt;
    }

    void discard_waiting() override {
        if (end_.ended) {
            return;
        }
        ::tcflush(fd_, TCIFLUSH);
        // Whatever tcflush left (it does nothing on a pipe), read and drop;
        // bounded, so that a key held down cannot keep us here.
        for (int round = 0; round < max_discard_rounds && !end_.ended; ++round) {
            if (end_.note(poll_readable(fd_, 0)) != IoResult::ready) {
                break;
            }
            std::size_t count = 0;
            if (end_.note(read_some(fd_, buffer_.data(), buffer_.size(), count)) != IoResult::ready) {
                break;
            }
        }
        decoder_.clear();
    }

    int read_error() const override { return end_.error; }

private:
    static constexpr int max_discard_rounds = 16;

    // Ready when the terminal has bytes (or news); interrupted when a signal
    // cut the wait short or the wake pipe has a byte.
    IoResult poll_terminal_and_wake() {
        std::array<pollfd, 2> entries{pollfd{fd_, POLLIN, 0}, pollfd{wake_fd_, POLLIN, 0}};
        const int result = ::poll(entries.data(), entries.size(), wait_limit_ms());
        if (result > 0) {
            return entries[1].revents != 0 ? IoResult::interrupted : IoResult::ready;
        }
        if (result == 0 || errno == EAGAIN) {
            return IoResult::nothing;
        }
        return errno == EINTR ? IoResult::interrupted : IoResult::failed;
    }

    bool woken_by_pipe() {
        if (wake_fd_ < 0) {
            return false;
        }
        pollfd entry{wake_fd_, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0) {
            return false;
        }
        drain(wake_fd_);
        return true;
    }

    void read_into_decoder() {
        std::size_t count = 0;
        if (end_.note(read_some(fd_, buffer_.data(), buffer_.size(), count)) == IoResult::ready) {
            decoder_.feed(std::string_view(buffer_.data(), count), monotonic_now());
            report_cursor_style();
        }
    }

    void report_cursor_style() {
        if (std::optional<int> style = decoder_.take_cursor_style(); style && on_cursor_style_) {
            on_cursor_style_(*style);
        }
    }

    // Forever while nothing is held; otherwise until the held bytes are due.
    // The clock is read in whole milliseconds rounded down, so waiting the
    // difference never wakes before they are due.
    int wait_limit_ms() const {
        const std::optional<DecoderTime> due = decoder_.flush_time();
        if (!due) {
            return -1;
        }
        const auto remaining = (*due - monotonic_now()).count();
        return static_cast<int>(std::clamp<decltype(remaining)>(remaining, 0, INT_MAX));
    }

    int fd_;
    int wake_fd_;
    KeyDecoder decoder_;
    InputEnd end_;
    std::function<void(int)> on_cursor_style_;
    std::array<char, 4096> buffer_{};
};

class StreamKeyboard final : public Keyboard {
public:
    explicit StreamKeyboard(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(block_size)) {}

    bool key_waiting() override {
        if (position_ < length_) {
            return true;
        }
        if (end_.ended || poll_readable(fd_, 0) != IoResult::ready) {
            return false;
        }
        refill(false);
        return position_ < length_;
    }

    std::optional<Key> read_key() override {
        if (position_ == length_) {
            refill(true);
            if (position_ == length_) {
                return std::nullopt;
            }
        }
        return key_for_byte(static_cast<std::uint8_t>(buffer_[position_++]));
    }

    void discard_waiting() override { position_ = length_; }

    int read_error() const override { return end_.error; }

    std::size_t read_characters(std::uint8_t* codes, std::size_t most) override {
        const char* const start = buffer_.get() + position_;
        const char* const stop = std::find_if(start, start + std::min(most, length_ - position_), is_other_key);
        const auto count = static_cast<std::size_t>(stop - start);
        std::memcpy(codes, start, count);
        position_ += count;
        after_carriage_return_ = after_carriage_return_ && count == 0;
        return count;
    }

    // CR, LF and CR LF each end one line: a line feed that follows a
    // carriage return belongs to the line before.
    std::optional<std::string_view> take_plain_line(std::size_t most) override {
        std::size_t start = position_;
        if (after_carriage_return_ && start < length_ && buffer_[start] == '\n') {
            ++start;
        }
        const char* const begin = buffer_.get() + start;
        const char* const limit = begin + std::min(most + 1, length_ - start);
        const char* const end = std::find_if(begin, limit, is_other_key);
        if (end == limit || (*end != '\r' && *end != '\n')) {
            return std::nullopt;
        }
        position_ = static_cast<std::size_t>(end - buffer_.get()) + 1;
        after_carriage_return_ = *end == '\r';
        return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }

private:
    static constexpr std::size_t block_size = std::size_t{64} * 1024;

    static bool is_other_key(char byte) { return static_cast<std::uint8_t>(byte) < 32; }

    Key key_for_byte(std::uint8_t byte) {
        const bool follows_carriage_return = after_carriage_return_;
        after_carriage_return_ = byte == 13;
        if (byte == 0) {
            return Key{KeyName::other, 0};
        }
        if (byte == 10 && !follows_carriage_return) {
            return character_key(13);
        }
        return character_key(byte);
    }

    void refill(bool may_wait) {
        while (!end_.ended) {
            std::size_t count = 0;
            switch (end_.note(read_some(fd_, buffer_.get(), block_size, count))) {
                case IoResult::ready:
                    position_ = 0;
                    length_ = count;
                    return;
                case IoResult::ended:
                case IoResult::failed:
                    return;
                case IoResult::interrupted:
                    break;
                case IoResult::nothing:  // a non-blocking descriptor
                    if (!may_wait) {
                        return;
                    }
                    poll_readable(fd_, -1);
                    break;
            }
        }
    }

    int fd_;
    // Not cleared first: a short input touches only the pages it fills.
    std::unique_ptr<char[]> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    InputEnd end_;
    bool after_carriage_return_ = false;
};

}  // namespace

std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd,
                                                         const std::vector<KeySequence>& extra_sequences,
                                                         std::function<void(int)> on_cursor_style) {
    auto keyboard = std::make_unique<FdTerminalKeyboard>(fd, settings, wake_fd, extra_sequences);
    keyboard->set_cursor_style_hook(std::move(on_cursor_style));
    return keyboard;
}

std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd) {
    return make_terminal_keyboard(fd, settings, wake_fd, terminfo_key_sequences(fd));
}

std::unique_ptr<Keyboard> make_stream_keyboard(int fd) { return std::make_unique<StreamKeyboard>(fd); }

namespace {

struct TerminfoKey {
    const char* capability;
    Key key;
};

// clang-format off
const TerminfoKey terminfo_keys[] = {
    {"kcuu1", {KeyName::up, 0}},        {"kcud1", {KeyName::down, 0}},
    {"kcuf1", {KeyName::right, 0}},     {"kcub1", {KeyName::left, 0}},
    {"khome", {KeyName::home, 0}},      {"kend", {KeyName::end, 0}},
    {"kich1", {KeyName::insert, 0}},    {"kdch1", {KeyName::delete_key, 0}},
    {"kpp", {KeyName::page_up, 0}},     {"knp", {KeyName::page_down, 0}},
    {"kf1", {KeyName::function, 1}},    {"kf2", {KeyName::function, 2}},
    {"kf3", {KeyName::function, 3}},    {"kf4", {KeyName::function, 4}},
    {"kf5", {KeyName::function, 5}},    {"kf6", {KeyName::function, 6}},
    {"kf7", {KeyName::function, 7}},    {"kf8", {KeyName::function, 8}},
    {"kf9", {KeyName::function, 9}},    {"kf10", {KeyName::function, 10}},
    {"kf11", {KeyName::function, 11}},  {"kf12", {KeyName::function, 12}},
    {"kcbt", {KeyName::other, 0}},
    // ncurses' extended names for the Ctrl-modified keys.
    {"kLFT5", {KeyName::ctrl_left, 0}}, {"kRIT5", {KeyName::ctrl_right, 0}},
    {"kHOM5", {KeyName::ctrl_home, 0}}, {"kEND5", {KeyName::ctrl_end, 0}},
    {"kNXT5", {KeyName::ctrl_page_down, 0}},
};
// clang-format on

}  // namespace

std::vector<KeySequence> terminfo_key_sequences(int fd) {
    std::vector<KeySequence> sequences;
    for (const TerminfoKey& entry : terminfo_keys) {
        if (std::optional<std::string> value = terminfo_string(fd, entry.capability)) {
            sequences.push_back({std::move(*value), entry.key});
        }
    }
    return sequences;
}

}  // namespace platform
