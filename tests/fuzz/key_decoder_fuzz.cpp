// The key decoder fed arbitrary bytes in arbitrary pieces at arbitrary
// times: every key it yields is one the interface allows, key_ready agrees
// with next_key, nothing waits for a flush once the timeout has passed, a
// cursor-style answer gives only styles DECSCUSR has, and text of plain
// ASCII characters comes out one key per byte (a line feed as Enter, none
// after a carriage return).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

constexpr std::uint8_t erase_character = 127;

void check_key(const platform::Key& key) {
    using platform::KeyName;
    if (key.name == KeyName::character) {
        fuzzing::require(key.code != 0, "a character key with code 0");
    } else if (key.name == KeyName::function) {
        fuzzing::require(key.code >= 1 && key.code <= 12, "a function key outside F1 to F12");
    }
}

// Bytes whose keys are known without any sequence: ASCII other than Esc
// and NUL.
bool is_plain(std::uint8_t byte) { return byte != 0 && byte != 27 && byte < 128; }

platform::Key plain_key(std::uint8_t byte) {
    return platform::character_key(byte == erase_character ? 8 : byte);
}

struct Drain {
    std::string keys_as_codes;  // character keys only, for the plain check
    std::size_t count = 0;
};

void drain(platform::KeyDecoder& decoder, platform::DecoderTime now, Drain& out) {
    for (int guard = 0; guard < 100000; ++guard) {
        const bool ready = decoder.key_ready(now);
        const std::optional<platform::Key> key = decoder.next_key(now);
        fuzzing::require(ready == key.has_value(), "key_ready disagrees with next_key");
        if (!key) {
            return;
        }
        check_key(*key);
        ++out.count;
        if (key->name == platform::KeyName::character) {
            out.keys_as_codes.push_back(static_cast<char>(key->code));
        }
    }
    fuzzing::finding("the decoder never runs dry");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::KeyDecoder decoder(erase_character);
    platform::DecoderTime now{1000};
    Drain out;
    std::string fed;
    // Each piece: a control byte (low four bits: length 0 to 15, high four:
    // milliseconds to wait first, in tens), then that many bytes.
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        now += platform::DecoderTime{(control >> 4) * 10};
        const std::size_t length = std::min<std::size_t>(control & 0x0F, size - i);
        const std::string_view piece(reinterpret_cast<const char*>(data + i), length);
        i += length;
        decoder.feed(piece, now);
        fed.append(piece);
        drain(decoder, now, out);
    }
    now += platform::escape_timeout + platform::DecoderTime{1};
    drain(decoder, now, out);
    fuzzing::require(!decoder.flush_time().has_value(), "bytes still held after the timeout");
    if (const std::optional<int> style = decoder.take_cursor_style()) {
        fuzzing::require(*style >= 0 && *style <= 6, "a cursor style DECSCUSR does not have");
    }

    bool all_plain = true;
    for (char c : fed) {
        all_plain = all_plain && is_plain(static_cast<std::uint8_t>(c));
    }
    if (all_plain) {
        std::string expected;
        char previous = 0;
        for (char c : fed) {
            if (c == '\n' && previous == '\r') {
                previous = c;
                continue;
            }
            previous = c;
            expected.push_back(c == '\n' ? '\r' : static_cast<char>(plain_key(static_cast<std::uint8_t>(c)).code));
        }
        fuzzing::require(out.count == expected.size() && out.keys_as_codes == expected,
                         "plain ASCII does not come out one key per byte");
    }
    decoder.clear();
    fuzzing::require(!decoder.key_ready(now) && !decoder.flush_time().has_value(),
                     "clear left something behind");
    return 0;
}
