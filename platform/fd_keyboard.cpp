#include "platform/fd_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <utility>

#include "platform/terminfo.h"

namespace platform {

namespace {

DecoderTime monotonic_now() {
    return std::chrono::duration_cast<DecoderTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// What one poll or read came to.
enum class IoResult { ready, nothing, interrupted, ended };

IoResult poll_readable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    const int result = ::poll(&entry, 1, timeout_ms);
    if (result > 0) {
        return IoResult::ready;  // data, hang-up or error: the read tells which
    }
    if (result == 0 || errno == EAGAIN) {
        return IoResult::nothing;
    }
    return errno == EINTR ? IoResult::interrupted : IoResult::ended;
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
    return errno == EAGAIN || errno == EWOULDBLOCK ? IoResult::nothing : IoResult::ended;
}

class TerminalKeyboard final : public Keyboard {
public:
    TerminalKeyboard(int fd, std::uint8_t erase_character, std::function<void()> on_interrupted,
                     const std::vector<KeySequence>& extra_sequences)
        : fd_(fd), decoder_(erase_character, extra_sequences), on_interrupted_(std::move(on_interrupted)) {}

    bool key_waiting() override {
        if (ended_) {
            return false;
        }
        if (decoder_.key_ready(monotonic_now())) {
            return true;
        }
        if (settle(poll_readable(fd_, 0)) == IoResult::ready) {
            read_into_decoder();
        }
        return !ended_ && decoder_.key_ready(monotonic_now());
    }

    std::optional<Key> read_key() override {
        while (!ended_) {
            if (std::optional<Key> key = decoder_.next_key(monotonic_now())) {
                return key;
            }
            if (settle(poll_readable(fd_, wait_limit_ms())) == IoResult::ready) {
                read_into_decoder();
            }
        }
        return std::nullopt;
    }

    void discard_waiting() override {
        if (ended_) {
            return;
        }
        ::tcflush(fd_, TCIFLUSH);
        // Whatever tcflush left (it does nothing on a pipe), read and drop;
        // bounded, so that a key held down cannot keep us here.
        for (int round = 0; round < max_discard_rounds && !ended_; ++round) {
            if (settle(poll_readable(fd_, 0)) != IoResult::ready) {
                break;
            }
            std::size_t count = 0;
            if (settle(read_some(fd_, buffer_.data(), buffer_.size(), count)) != IoResult::ready) {
                break;
            }
        }
        decoder_.clear();
    }

private:
    static constexpr int max_discard_rounds = 16;

    // Acts on an interrupted or ended result and passes the result on.
    IoResult settle(IoResult result) {
        if (result == IoResult::interrupted && on_interrupted_) {
            on_interrupted_();
        }
        if (result == IoResult::ended) {
            ended_ = true;
        }
        return result;
    }

    void read_into_decoder() {
        std::size_t count = 0;
        if (settle(read_some(fd_, buffer_.data(), buffer_.size(), count)) == IoResult::ready) {
            decoder_.feed(std::string_view(buffer_.data(), count), monotonic_now());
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
    KeyDecoder decoder_;
    std::function<void()> on_interrupted_;
    bool ended_ = false;
    std::array<char, 4096> buffer_{};
};

class StreamKeyboard final : public Keyboard {
public:
    explicit StreamKeyboard(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(block_size)) {}

    bool key_waiting() override {
        if (position_ < length_) {
            return true;
        }
        if (ended_ || poll_readable(fd_, 0) != IoResult::ready) {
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

private:
    static constexpr std::size_t block_size = std::size_t{64} * 1024;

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
        while (!ended_) {
            std::size_t count = 0;
            switch (read_some(fd_, buffer_.get(), block_size, count)) {
                case IoResult::ready:
                    position_ = 0;
                    length_ = count;
                    return;
                case IoResult::ended:
                    ended_ = true;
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
    bool ended_ = false;
    bool after_carriage_return_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> make_terminal_keyboard(int fd, std::uint8_t erase_character,
                                                 std::function<void()> on_interrupted,
                                                 const std::vector<KeySequence>& extra_sequences) {
    return std::make_unique<TerminalKeyboard>(fd, erase_character, std::move(on_interrupted), extra_sequences);
}

std::unique_ptr<Keyboard> make_terminal_keyboard(int fd, std::uint8_t erase_character,
                                                 std::function<void()> on_interrupted) {
    return make_terminal_keyboard(fd, erase_character, std::move(on_interrupted), terminfo_key_sequences(fd));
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
