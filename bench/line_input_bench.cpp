// Line input: the cost of pasted lines and of echoing typed characters,
// counted as the editor's screen writes and redraw groups.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/line_input.h"
#include "console/text_screen.h"

namespace {

struct CountingDisplay : platform::Display {
    long presents = 0;
    void present(const platform::Frame&) override { ++presents; }
    void bell() override {}
};

// Plays a list of keys; a slow typist never has a key waiting, so every key
// is put into the line on its own, as when typed by hand.
struct ListKeyboard : platform::Keyboard {
    std::vector<platform::Key> keys;
    std::size_t next = 0;
    bool slow_typist = false;
    bool key_waiting() override { return !slow_typist && next < keys.size(); }
    std::optional<platform::Key> read_key() override {
        if (next == keys.size()) {
            return std::nullopt;
        }
        return keys[next++];
    }
    void discard_waiting() override { next = keys.size(); }
};

struct NullStream : platform::Stream {
    void write(std::string_view) override {}
    void flush() override {}
};

struct BenchConsole {
    CountingDisplay display;
    ListKeyboard keyboard;
    NullStream output;

    BenchConsole() {
        console::ConsoleDevices devices;
        devices.display = &display;
        devices.keyboard = &keyboard;
        devices.output = &output;
        console::open_screen(devices);
        console::clear_screen();
    }

    void load(const std::string& typed, bool slow) {
        keyboard.keys.clear();
        for (char c : typed) {
            keyboard.keys.push_back(platform::character_key(static_cast<std::uint8_t>(c)));
        }
        keyboard.next = 0;
        keyboard.slow_typist = slow;
    }
};

void report(benchmark::State& state, const console::LineInputCounters& totals, long presents, long characters) {
    const auto per_line = static_cast<double>(state.iterations());
    state.counters["groups_per_line"] = static_cast<double>(totals.groups_put) / per_line;
    state.counters["cells_written_per_char"] =
        static_cast<double>(totals.screen_writes) / (per_line * static_cast<double>(characters));
    state.counters["cursor_moves_per_char"] =
        static_cast<double>(totals.cursor_moves) / (per_line * static_cast<double>(characters));
    state.counters["presents_per_char"] = static_cast<double>(presents) / (per_line * static_cast<double>(characters));
    state.SetItemsProcessed(state.iterations() * characters);
}

// A line of n characters pasted into an empty line at once, then Enter.
void BM_PasteIntoEmptyLine(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    BenchConsole bench;
    const std::string typed = std::string(length, 'x') + "\r";
    console::line_input_counters() = {};
    for (auto _ : state) {
        bench.load(typed, false);
        console::move_cursor(1, 1);
        benchmark::DoNotOptimize(console::read_field(""));
    }
    report(state, console::line_input_counters(), bench.display.presents, static_cast<long>(length));
}
BENCHMARK(BM_PasteIntoEmptyLine)->Arg(16)->Arg(64)->Arg(128)->Arg(255);

// The same, pasted in insert mode in front of a line of 255 - n characters,
// so that every group redraws the rest of the line.
void BM_PasteInFrontOfALine(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    BenchConsole bench;
    std::string typed = std::string(255 - length, 'y');
    typed += '\x0b';  // Ctrl+K: home
    typed += '\x12';  // Ctrl+R: insert mode
    typed += std::string(length, 'x') + "\r";
    console::line_input_counters() = {};
    for (auto _ : state) {
        bench.load(typed, false);
        console::move_cursor(1, 1);
        benchmark::DoNotOptimize(console::read_field(""));
    }
    report(state, console::line_input_counters(), bench.display.presents, 255);
}
BENCHMARK(BM_PasteInFrontOfALine)->Arg(16)->Arg(64)->Arg(128)->Arg(240);

// Characters typed one by one at the end of the line: the echo of each.
void BM_EchoTypedCharacter(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    BenchConsole bench;
    const std::string typed = std::string(length, 'x') + "\r";
    console::line_input_counters() = {};
    for (auto _ : state) {
        bench.load(typed, true);
        console::move_cursor(1, 1);
        benchmark::DoNotOptimize(console::read_field(""));
    }
    report(state, console::line_input_counters(), bench.display.presents, static_cast<long>(length));
}
BENCHMARK(BM_EchoTypedCharacter)->Arg(10)->Arg(80)->Arg(255);

}  // namespace

BENCHMARK_MAIN();
