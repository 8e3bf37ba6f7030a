#pragma once
// Splitting a text at the codes a 256-entry table marks: the console's one
// loop over the codes it writes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

template <typename Action>
struct CodeEntry {
    std::uint8_t code;
    Action action;
};

// The table for the codes listed; every other code stays at Action{}.
template <typename Action, std::size_t count>
constexpr std::array<Action, 256> make_code_table(const std::array<CodeEntry<Action>, count>& entries) {
    std::array<Action, 256> table{};
    for (const CodeEntry<Action>& entry : entries) {
        table[entry.code] = entry.action;
    }
    return table;
}

// The tables mark only codes below 32 (checked where each is made).
inline constexpr std::uint8_t first_unmarked_code = 32;

template <typename Action>
constexpr bool marks_only_control_codes(const std::array<Action, 256>& table) {
    return std::all_of(table.begin() + first_unmarked_code, table.end(),
                       [](Action action) { return action == Action{}; });
}

// Whether the text holds a code below 32, the only codes a table marks.
// Most texts hold none and are then one run, so this is looked at first: a
// text of 16 codes or more is taken 16 codes a step into 16 lowest codes,
// which the compiler keeps in one register, the last step overlapping the
// one before; a shorter text code by code.
constexpr bool holds_control_code(std::string_view text) {
    constexpr std::size_t step = 16;
    const auto code_at = [text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lowest = 0xFF;
    if (text.size() < step) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            lowest = std::min(lowest, code_at(i));
        }
        return lowest < first_unmarked_code;
    }
    std::array<std::uint8_t, step> lowest_by_place{};
    lowest_by_place.fill(0xFF);
    const auto take_step = [&](std::size_t start) {
        for (std::size_t i = 0; i < step; ++i) {
            lowest_by_place[i] = std::min(lowest_by_place[i], code_at(start + i));
        }
    };
    for (std::size_t start = 0; start + step <= text.size(); start += step) {
        take_step(start);
    }
    take_step(text.size() - step);
    for (const std::uint8_t code : lowest_by_place) {
        lowest = std::min(lowest, code);
    }
    return lowest < first_unmarked_code;
}

// on_run for each stretch of codes the table leaves at Action{} (possibly
// empty), on_code for each code it marks otherwise, with that code as a
// text of one, in order.
template <typename Action, typename OnRun, typename OnCode>
constexpr void for_each_run(std::string_view text, const std::array<Action, 256>& table, OnRun on_run,
                            OnCode on_code) {
    const auto marked = [&table](char code) { return table[static_cast<std::uint8_t>(code)] != Action{}; };
    std::size_t start = 0;
    for (;;) {
        const auto end = static_cast<std::size_t>(std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start),
                                                               text.end(), marked) -
                                                  text.begin());
        on_run(text.substr(start, end - start));
        if (end == text.size()) {
            return;
        }
        on_code(table[static_cast<std::uint8_t>(text[end])], text.substr(end, 1));
        start = end + 1;
    }
}

}  // namespace console
