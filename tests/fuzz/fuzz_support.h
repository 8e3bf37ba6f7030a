#pragma once
// Shared pieces of the fuzz targets: how a finding is reported, and how
// fuzz bytes become key events.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/keyboard.h"

namespace fuzzing {

// A broken invariant: libFuzzer keeps the input that got here.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        finding(what);
    }
}

// Every key that line input can be handed, in a table so that one byte
// picks one.
inline constexpr platform::Key named_keys[] = {
    {platform::KeyName::left, 0},       {platform::KeyName::right, 0},
    {platform::KeyName::up, 0},         {platform::KeyName::down, 0},
    {platform::KeyName::home, 0},       {platform::KeyName::end, 0},
    {platform::KeyName::insert, 0},     {platform::KeyName::delete_key, 0},
    {platform::KeyName::page_up, 0},    {platform::KeyName::page_down, 0},
    {platform::KeyName::ctrl_left, 0},  {platform::KeyName::ctrl_right, 0},
    {platform::KeyName::ctrl_home, 0},  {platform::KeyName::ctrl_end, 0},
    {platform::KeyName::ctrl_page_down, 0}, {platform::KeyName::ctrl_break, 0},
    {platform::KeyName::function, 1},   {platform::KeyName::function, 12},
    {platform::KeyName::other, 0},      {platform::KeyName::suspend, 0},
};

// Byte 0 escapes: the byte after it names a key without a character (a
// trailing 0 is Ctrl+Break's neighbour, F1). Any other byte is the
// character key of that code.
template <typename Push>
void keys_from_bytes(std::span<const std::uint8_t> bytes, Push push) {
    constexpr std::size_t named_count = sizeof named_keys / sizeof named_keys[0];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0) {
            push(platform::character_key(bytes[i]));
        } else if (i + 1 < bytes.size()) {
            ++i;
            push(named_keys[bytes[i] % named_count]);
        } else {
            push(platform::Key{platform::KeyName::function, 1});
        }
    }
}

}  // namespace fuzzing
