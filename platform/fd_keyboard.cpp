#include "platform/fd_keyboard.h"

#include <fcntl.h>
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

#include "platform/system_error.h"
#include "platform/terminfo.h"

namespace platform {

namespace {

DecoderTime monotonic_now() {
    return std::chrono::duration_cast<DecoderTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// What one poll came to: how many descriptors are ready (none when the
// time ran out), or why it failed (EINTR: a signal came first).
struct PollResult {
    int ready = 0;
    SystemError error;
};

PollResult poll_for(pollfd* entries, std::size_t count, int timeout_ms) {
    const int result = ::poll(entries, count, timeout_ms);
    return result >= 0 ? PollResult{result, {}} : PollResult{0, last_error()};
}

// Data, a hang-up or an error: the read tells which.
PollResult poll_readable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    return poll_for(&entry, 1, timeout_ms);
}

ReadResult read_some(int fd, char* buffer, std::size_t size) {
    const ssize_t result = ::read(fd, buffer, size);
    return result >= 0 ? ReadResult{static_cast<std::size_t>(result), {}} : ReadResult{0, last_error()};
}

// How the input ended, kept by both keyboards.
struct InputEnd {
    bool ended = false;
    SystemError error;  // what failed; none when the input came to its end

    // Notes a read: true when it gave bytes. Nothing at all is the end of the
    // input; a failure ends it too, unless it is only worth trying again.
    bool took(const ReadResult& read) {
        if (read.count > 0) {
            return true;
        }
        if (!read.error || !is_transient(read.error)) {
            end_with(read.error);
        }
        return false;
    }

    // Notes a poll: true when something is ready.
    bool took(const PollResult& poll) {
        if (poll.error && !is_transient(poll.error)) {
            end_with(poll.error);
        }
        return poll.ready > 0;
    }

    void end_with(SystemError why) {
        if (!ended) {
            error = why;
        }
        ended = true;
    }
};

// A pipe the keys come through is made to hold a whole block where the
// system allows it: the writer then runs that far ahead, each read takes a
// block, and the output, handed on before a read that would wait, goes in
// as few writes. Never made smaller; a refusal leaves it as it was.
void widen_pipe(int fd, std::size_t size) {
    const int held = ::fcntl(fd, F_GETPIPE_SZ);
    if (held >= 0 && static_cast<std::size_t>(held) < size) {
        (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
    }
}

// Empties the non-blocking wake pipe.
void drain(int fd) {
    std::array<char, 64> bytes{};
    while (::read(fd, bytes.data(), bytes.size()) > 0) {
    }
}

class FdTerminalKeyboard final : public TerminalKeyboard {
public:
    FdTerminalKeyboard(int fd, const DecoderSettings& settings, int wake_fd,
                       const std::vector<KeySequence>& extra_sequences, int idle_wake_ms)
        : fd_(fd), wake_fd_(wake_fd), idle_wake_ms_(idle_wake_ms), decoder_(settings, extra_sequences) {}

    bool key_waiting() override {
        if (end_.ended) {
            return false;
        }
        if (decoder_.key_ready(monotonic_now())) {
            return true;
        }
        if (end_.took(poll_readable(fd_, 0))) {
            read_into_decoder();
        }
        return !end_.ended && decoder_.key_ready(monotonic_now());
    }

    std::optional<Key> read_key() override {
        for (;;) {
            const TerminalEvent event = wait_event();
            if (event.kind == TerminalEvent::Kind::key) {
                return event.key;
            }
            if (event.kind == TerminalEvent::Kind::ended) {
                return std::nullopt;
            }
        }
    }

    TerminalEvent wait_event() override {
        while (!end_.ended) {
            // The answer came with or before the keys that follow it.
            if (std::optional<int> style = decoder_.take_cursor_style()) {
                return TerminalEvent{TerminalEvent::Kind::cursor_style, {}, *style};
            }
            if (std::optional<Key> key = decoder_.next_key(monotonic_now())) {
                return TerminalEvent{TerminalEvent::Kind::key, *key, 0};
            }
            std::array<pollfd, 2> entries{pollfd{fd_, POLLIN, 0}, pollfd{wake_fd_, POLLIN, 0}};
            const bool idle = !decoder_.flush_time().has_value();
            const PollResult polled = poll_for(entries.data(), entries.size(), idle ? idle_wake_ms_ : wait_limit_ms());
            if (idle && idle_wake_ms_ >= 0 && polled.ready == 0 && !polled.error) {
                return TerminalEvent{TerminalEvent::Kind::woken, {}, 0};
            }
            // A signal that cut the wait short may have written the pipe.
            if (entries[1].revents != 0 || (polled.error.number == EINTR && wake_pending())) {
                drain(wake_fd_);
                return TerminalEvent{TerminalEvent::Kind::woken, {}, 0};
            }
            if (end_.took(polled)) {
                read_into_decoder();
            }
        }
        return TerminalEvent{TerminalEvent::Kind::ended, {}, 0};
    }

    void discard_waiting() override {
        if (end_.ended) {
            return;
        }
        ::tcflush(fd_, TCIFLUSH);
        // Whatever tcflush left (it does nothing on a pipe), read and drop;
        // bounded, so that a key held down cannot keep us here.
        for (int round = 0; round < max_discard_rounds && !end_.ended; ++round) {
            if (!end_.took(poll_readable(fd_, 0)) || !end_.took(read_some(fd_, buffer_.data(), buffer_.size()))) {
                break;
            }
        }
        decoder_.clear();
    }

    SystemError read_error() const override { return end_.error; }

private:
    static constexpr int max_discard_rounds = 16;

    bool wake_pending() const {
        pollfd entry{wake_fd_, POLLIN, 0};
        return wake_fd_ >= 0 && ::poll(&entry, 1, 0) > 0;
    }

    void read_into_decoder() {
        const ReadResult read = read_some(fd_, buffer_.data(), buffer_.size());
        if (end_.took(read)) {
            decoder_.feed(std::string_view(buffer_.data(), read.count), monotonic_now());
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
    int idle_wake_ms_;
    KeyDecoder decoder_;
    InputEnd end_;
    std::array<char, 4096> buffer_{};
};

class FdStreamKeyboard final : public StreamKeyboard {
public:
    explicit FdStreamKeyboard(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(block_size + 1)) {
        buffer_[0] = '\0';
        widen_pipe(fd, block_size);
    }

    bool key_waiting() override {
        if (position_ < length_) {
            return true;
        }
        if (end_.ended || !end_.took(poll_readable(fd_, 0))) {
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

    SystemError read_error() const override { return end_.error; }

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
    std::optional<std::string_view> take_plain_line(std::size_t most, std::size_t& leading_spaces) override {
        std::size_t start = position_;
        if (after_carriage_return_ && start < length_ && buffer_[start] == '\n') {
            ++start;
        }
        const char* const begin = buffer_.get() + start;
        const char* const limit = begin + std::min(most + 1, length_ - start);
        const char* const searched = *begin == ' ' ? after_blanks(begin, limit) : begin;
        const char* const end = std::find_if(searched, limit, is_other_key);
        if (end == limit || (*end != '\r' && *end != '\n')) {
            return std::nullopt;
        }
        position_ = static_cast<std::size_t>(end - buffer_.get()) + 1;
        after_carriage_return_ = *end == '\r';
        leading_spaces = static_cast<std::size_t>(searched - begin);
        return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }

private:
    static constexpr std::size_t block_size = stream_block_size;

    static bool is_other_key(char byte) { return static_cast<std::uint8_t>(byte) < 32; }

    // Leading blanks, often many and never another key, passed over 16 a
    // step: two plain word compares cost less here than the C library's
    // strspn, whose set search is made for many accepted bytes.
    static const char* after_blanks(const char* begin, const char* limit) {
        constexpr std::uint64_t eight_blanks = 0x2020202020202020;
        const char* at = begin;
        while (limit - at >= 16) {
            std::uint64_t first = 0;
            std::uint64_t second = 0;
            std::memcpy(&first, at, sizeof first);
            std::memcpy(&second, at + sizeof first, sizeof second);
            if (((first ^ eight_blanks) | (second ^ eight_blanks)) != 0) {
                break;
            }
            at += 16;
        }
        while (at < limit && *at == ' ') {
            ++at;
        }
        return at;
    }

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
            const ReadResult read = read_some(fd_, buffer_.get(), block_size);
            if (end_.took(read)) {
                position_ = 0;
                length_ = read.count;
                buffer_[length_] = '\0';
                return;
            }
            // A descriptor that never blocks had nothing yet.
            if (read.error.number != EINTR && is_transient(read.error)) {
                if (!may_wait) {
                    return;
                }
                poll_readable(fd_, -1);
            }
        }
    }

    int fd_;
    // Not cleared first: a short input touches only the pages it fills.
    // The data is followed by a 0, so that the first byte of a line may be
    // looked at before its end is known.
    std::unique_ptr<char[]> buffer_;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    InputEnd end_;
    bool after_carriage_return_ = false;
};

}  // namespace

std::unique_ptr<TerminalKeyboard> make_terminal_keyboard(int fd, const DecoderSettings& settings, int wake_fd,
                                                         const std::vector<KeySequence>& extra_sequences,
                                                         int idle_wake_ms) {
    return std::make_unique<FdTerminalKeyboard>(fd, settings, wake_fd, extra_sequences, idle_wake_ms);
}

std::unique_ptr<StreamKeyboard> make_stream_keyboard(int fd) { return std::make_unique<FdStreamKeyboard>(fd); }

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
