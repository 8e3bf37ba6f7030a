// The key decoder fed arbitrary bytes in arbitrary pieces at arbitrary
// times, under one of several settings: every key it yields is one the
// interface allows, key_ready agrees with next_key, nothing waits for a
// flush once the timeout has passed, a cursor-style answer gives only
// styles DECSCUSR has, the suspend key comes only from a usable suspend
// character, a terminal report sent first changes none of the keys, and
// text of plain ASCII characters comes out one key per byte (a line feed
// as Enter, none when it comes within the timeout of a carriage return).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

using platform::DecoderTime;
using platform::Key;
using platform::KeyName;

// Settings to fuzz under, with the suspend character each one really has.
struct Setup {
    std::uint8_t erase;
    std::uint8_t suspend;
    std::uint8_t usable_suspend;
};

constexpr std::array<Setup, 8> setups{{
    {127, 0, 0},
    {127, 26, 26},
    {8, 127, 127},
    {127, 127, 0},  // the erase character wins
    {26, 26, 0},
    {0, 8, 0},      // 8 is always Backspace
    {127, 13, 0},   // Enter stays Enter
    {127, 9, 9},
}};

constexpr std::array<long, 4> timeouts{100, 0, 20, 300};

// Reports a terminal sends, each complete: none of them may change a key.
const std::array<std::string_view, 4> reports{
    "\x1b]11;rgb:0000/0000/0000\a",
    "\x1bP1$r2 q\x1b\\",
    "\x1b_Gi=1;OK\x9c",
    "\x1b[M \xff\xe0",
};

void check_key(const Key& key, const Setup& setup) {
    if (key.name == KeyName::character) {
        fuzzing::require(key.code != 0, "a character key with code 0");
    } else if (key.name == KeyName::function) {
        fuzzing::require(key.code >= 1 && key.code <= 12, "a function key outside F1 to F12");
    } else if (key.name == KeyName::suspend) {
        fuzzing::require(setup.usable_suspend != 0, "a suspend key with no suspend character");
    }
}

void drain(platform::KeyDecoder& decoder, DecoderTime now, const Setup& setup, std::vector<Key>& keys) {
    for (int guard = 0; guard < 100000; ++guard) {
        const bool ready = decoder.key_ready(now);
        const std::optional<Key> key = decoder.next_key(now);
        fuzzing::require(ready == key.has_value(), "key_ready disagrees with next_key");
        if (!key) {
            return;
        }
        check_key(*key, setup);
        keys.push_back(*key);
    }
    fuzzing::finding("the decoder never runs dry");
}

// Bytes whose keys are known without any sequence: ASCII other than Esc
// and NUL.
bool is_plain(std::uint8_t byte) { return byte != 0 && byte != 27 && byte < 128; }

Key plain_key(std::uint8_t byte, const Setup& setup) {
    if (byte == 8 || (setup.erase != 0 && byte == setup.erase)) {
        return platform::character_key(8);
    }
    if (setup.usable_suspend != 0 && byte == setup.usable_suspend) {
        return Key{KeyName::suspend, 0};
    }
    return platform::character_key(byte == '\n' ? '\r' : byte);
}

// The keys plain text gives, each byte with the time it was fed.
std::vector<Key> plain_keys(const std::string& fed, const std::vector<DecoderTime>& times, const Setup& setup,
                            DecoderTime timeout) {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < fed.size(); ++i) {
        if (fed[i] == '\n' && i > 0 && fed[i - 1] == '\r') {
            const DecoderTime gap = times[i] - times[i - 1];
            if (gap == DecoderTime{0} || gap < timeout) {
                continue;
            }
        }
        keys.push_back(plain_key(static_cast<std::uint8_t>(fed[i]), setup));
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte: the settings (low three bits), the timeout (next
    // two) and the report sent first to a second decoder (next two).
    const Setup& setup = setups[data[0] & 7];
    platform::DecoderSettings settings;
    settings.erase_character = setup.erase;
    settings.suspend_character = setup.suspend;
    settings.escape_timeout = DecoderTime{timeouts[(data[0] >> 3) & 3]};
    platform::KeyDecoder decoder(settings);
    platform::KeyDecoder after_report(settings);
    DecoderTime now{1000};
    after_report.feed(reports[(data[0] >> 5) & 3], now);
    std::vector<Key> keys;
    std::vector<Key> keys_after_report;
    drain(after_report, now, setup, keys_after_report);
    fuzzing::require(keys_after_report.empty(), "a complete report gave a key");

    std::string fed;
    std::vector<DecoderTime> fed_times;
    // Each piece: a control byte (low four bits: length 0 to 15, high four:
    // milliseconds to wait first, in tens), then that many bytes.
    std::size_t i = 1;
    while (i < size) {
        const std::uint8_t control = data[i++];
        now += DecoderTime{(control >> 4) * 10};
        const std::size_t length = std::min<std::size_t>(control & 0x0F, size - i);
        const std::string_view piece(reinterpret_cast<const char*>(data + i), length);
        i += length;
        decoder.feed(piece, now);
        after_report.feed(piece, now);
        fed.append(piece);
        fed_times.insert(fed_times.end(), piece.size(), now);
        drain(decoder, now, setup, keys);
        drain(after_report, now, setup, keys_after_report);
    }
    now += settings.escape_timeout + DecoderTime{1};
    drain(decoder, now, setup, keys);
    drain(after_report, now, setup, keys_after_report);
    fuzzing::require(!decoder.flush_time().has_value(), "bytes still held after the timeout");
    fuzzing::require(keys == keys_after_report, "a report sent first changed the keys");
    if (const std::optional<int> style = decoder.take_cursor_style()) {
        fuzzing::require(*style >= 0 && *style <= 6, "a cursor style DECSCUSR does not have");
    }

    if (std::all_of(fed.begin(), fed.end(), [](char c) { return is_plain(static_cast<std::uint8_t>(c)); })) {
        fuzzing::require(keys == plain_keys(fed, fed_times, setup, settings.escape_timeout),
                         "plain ASCII does not come out one key per byte");
    }
    decoder.clear();
    fuzzing::require(!decoder.key_ready(now) && !decoder.flush_time().has_value(),
                     "clear left something behind");
    return 0;
}
