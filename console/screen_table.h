#pragma once
// Screens as data: a screen is a constant table of steps (a colour, a
// clear, a text placed at a row and column, the bell, the cursor placed).
// On the cells the console applies the steps one by one. For a redirected
// standard output the bytes the steps write are recorded when the program
// is compiled, by the stream's own rules, and written in one piece: they
// do not depend on the cells, and the stream column is 1 after every line
// the steps end, so a run that starts at column 1 is always the same run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/redirected_text.h"

namespace console {

enum class StepKind : std::uint8_t { clear, colour, foreground, locate, line_at, bell };

struct ScreenStep {
    StepKind kind = StepKind::clear;
    int first = 0;   // the row, or the foreground
    int second = 0;  // the column, or the background
    std::string_view text;
};

namespace steps {

constexpr ScreenStep clear() { return ScreenStep{StepKind::clear, 0, 0, {}}; }
constexpr ScreenStep colour(int foreground, int background) {
    return ScreenStep{StepKind::colour, foreground, background, {}};
}
// set_colour with the background omitted: it stays as it is.
constexpr ScreenStep foreground(int foreground) {
    return ScreenStep{StepKind::foreground, foreground, 0, {}};
}
constexpr ScreenStep locate(int row, int column) {
    return ScreenStep{StepKind::locate, row, column, {}};
}
// locate, then print_line.
constexpr ScreenStep line_at(int row, int column, std::string_view text) {
    return ScreenStep{StepKind::line_at, row, column, text};
}
constexpr ScreenStep bell() { return ScreenStep{StepKind::bell, 0, 0, {}}; }

}  // namespace steps

// The steps of several tables, one table after the other.
template <std::size_t... sizes>
constexpr std::array<ScreenStep, (sizes + ...)> steps_of(const std::array<ScreenStep, sizes>&... parts) {
    std::array<ScreenStep, (sizes + ...)> all{};
    std::size_t next = 0;
    for (std::span<const ScreenStep> part : {std::span<const ScreenStep>(parts)...}) {
        for (const ScreenStep& step : part) {
            all[next++] = step;
        }
    }
    return all;
}

// The colours a run of steps gives; what it does not give stays as it is.
struct ColourGiven {
    std::optional<int> foreground;
    std::optional<int> background;
};

struct CursorPlace {
    int row = 1;
    int column = 1;
};

// What the steps leave in the screen model when their text goes only to a
// stream: the colours given, the last clear with the colours given before
// it, and where the cursor was placed last.
struct ScreenEffect {
    std::optional<ColourGiven> clear_colour;
    ColourGiven colour;
    std::optional<CursorPlace> cursor;
    bool hides_cursor = false;
};

struct Screen {
    std::span<const ScreenStep> steps;
    // What the steps write to a redirected standard output whose column is
    // 1, and the column after them.
    std::string_view stream_bytes;
    int stream_end_column = 1;
    ScreenEffect effect;
};

namespace recording {

struct ByteCount {
    std::size_t size = 0;
    constexpr void operator()(std::string_view piece) { size += piece.size(); }
};

template <std::size_t capacity>
struct Bytes {
    std::array<char, capacity> chars{};
    std::size_t size = 0;
    constexpr void operator()(std::string_view piece) {
        for (char c : piece) {
            chars[size++] = c;
        }
    }
};

// The bytes of the steps' writes from column 1; yields the column after.
template <typename Append>
constexpr int record(std::span<const ScreenStep> steps, Append& append) {
    int column = 1;
    for (const ScreenStep& step : steps) {
        if (step.kind == StepKind::line_at) {
            stream_item(step.text, column, append);
            stream_new_line(column, append);
        } else if (step.kind == StepKind::bell) {
            stream_codes("\a", column, append);
        }
    }
    return column;
}

constexpr ScreenEffect effect_of(std::span<const ScreenStep> steps) {
    ScreenEffect effect;
    for (const ScreenStep& step : steps) {
        switch (step.kind) {
            case StepKind::colour:
                effect.colour = ColourGiven{step.first, step.second};
                break;
            case StepKind::foreground:
                effect.colour.foreground = step.first;
                break;
            case StepKind::clear:
                effect.clear_colour = effect.colour;
                effect.cursor = CursorPlace{1, 1};
                effect.hides_cursor = true;
                break;
            case StepKind::locate:
            case StepKind::line_at:
                effect.cursor = CursorPlace{step.first, step.second};
                effect.hides_cursor = true;
                break;
            case StepKind::bell:
                break;
        }
    }
    return effect;
}

constexpr bool within(int value, int low, int high) { return value >= low && value <= high; }

// No step of a table can be refused: its colours and places are in range.
// (Row 25 is refused while the function-key line is shown; the recorded
// bytes are not used then.)
constexpr bool steps_in_range(std::span<const ScreenStep> steps) {
    for (const ScreenStep& step : steps) {
        switch (step.kind) {
            case StepKind::colour:
                if (!within(step.second, 0, 15)) {
                    return false;
                }
                [[fallthrough]];
            case StepKind::foreground:
                if (!within(step.first, 0, 31)) {
                    return false;
                }
                break;
            case StepKind::locate:
            case StepKind::line_at:
                if (!within(step.first, 1, 25) || !within(step.second, 1, 80)) {
                    return false;
                }
                break;
            case StepKind::clear:
            case StepKind::bell:
                break;
        }
    }
    return true;
}

}  // namespace recording

template <const auto& steps>
struct RecordedScreen {
    static_assert(recording::steps_in_range(steps), "a step of the screen would be refused");
    static constexpr std::size_t size = [] {
        recording::ByteCount count;
        recording::record(steps, count);
        return count.size;
    }();
    static constexpr recording::Bytes<size> bytes = [] {
        recording::Bytes<size> kept;
        recording::record(steps, kept);
        return kept;
    }();
    static constexpr int end_column = [] {
        recording::ByteCount count;
        return recording::record(steps, count);
    }();
    static constexpr Screen screen{steps, std::string_view(bytes.chars.data(), size), end_column,
                                   recording::effect_of(steps)};
};

// The screen of a constant table of steps, with its stream bytes recorded.
template <const auto& steps>
inline constexpr const Screen& recorded_screen = RecordedScreen<steps>::screen;

}  // namespace console
