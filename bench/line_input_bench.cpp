// Line input: the cost of pasted lines and of echoing typed characters,
// counted as the bytes and writes the terminal renderer makes of them.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <cstdlib>

#include "console/console.h"
#include "console/console_devices.h"
#include "console/line_input.h"
#include "platform/terminal_renderer.h"

namespace {

// Renders every frame as for a terminal; counts only while `counting`, so
// that setting up a fresh screen between lines stays out of the figures.
struct RenderingDisplay : platform::Display {
    platform::TerminalRenderer renderer;
    std::string bytes;
    bool counting = false;
    long presents = 0;
    long writes = 0;  // frames that sent anything
    long sent = 0;
    void present(const platform::Frame& frame) override {
        bytes.clear();
        renderer.render(frame, bytes);
        if (counting) {
            ++presents;
            writes += bytes.empty() ? 0 : 1;
            sent += static_cast<long>(bytes.size());
        }
    }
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
    platform::SystemError write(std::string_view) override { return {}; }
};

struct NoProcess : platform::Process {
    void give_back() override {}
    [[noreturn]] void end(int status) override { std::exit(status); }
    [[noreturn]] void end_by_broken_pipe() override { std::exit(141); }
};

struct BenchConsole {
    RenderingDisplay display;
    ListKeyboard keyboard;
    NullStream output;
    NullStream errors;
    NoProcess process;
    console::Console console{console::make_console_devices(&display, keyboard, output, errors, process,
                                                           platform::run_mode_for(platform::StreamKinds{true, true}, false))};

    // A blank screen, already shown, and the keys of the next line.
    void prepare(const std::string& typed, bool slow) {
        display.counting = false;
        console.clear_screen();
        console.flush();
        display.counting = true;
        keyboard.keys.clear();
        for (char c : typed) {
            keyboard.keys.push_back(platform::character_key(static_cast<std::uint8_t>(c)));
        }
        keyboard.next = 0;
        keyboard.slow_typist = slow;
    }
};

// One line read from a fresh screen; the closing flush stands for the wait
// that follows, where pasted lines first reach the terminal.
void read_one_line(benchmark::State& state, BenchConsole& bench, const std::string& typed, bool slow) {
    state.PauseTiming();
    bench.prepare(typed, slow);
    state.ResumeTiming();
    benchmark::DoNotOptimize(console::read_field(bench.console, ""));
    bench.console.flush();
}

void report(benchmark::State& state, const RenderingDisplay& display, long characters) {
    const auto per_line = static_cast<double>(state.iterations());
    const double per_char = per_line * static_cast<double>(characters);
    state.counters["presents_per_char"] = static_cast<double>(display.presents) / per_char;
    state.counters["terminal_writes_per_char"] = static_cast<double>(display.writes) / per_char;
    state.counters["terminal_bytes_per_char"] = static_cast<double>(display.sent) / per_char;
    state.SetItemsProcessed(state.iterations() * characters);
}

// A line of n characters pasted into an empty line at once, then Enter.
void BM_PasteIntoEmptyLine(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    BenchConsole bench;
    const std::string typed = std::string(length, 'x') + "\r";
    for (auto _ : state) {
        read_one_line(state, bench, typed, false);
    }
    report(state, bench.display, static_cast<long>(length));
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
    for (auto _ : state) {
        read_one_line(state, bench, typed, false);
    }
    report(state, bench.display, 255);
}
BENCHMARK(BM_PasteInFrontOfALine)->Arg(16)->Arg(64)->Arg(128)->Arg(240);

// Characters typed one by one at the end of the line: the echo of each.
void BM_EchoTypedCharacter(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    BenchConsole bench;
    const std::string typed = std::string(length, 'x') + "\r";
    for (auto _ : state) {
        read_one_line(state, bench, typed, true);
    }
    report(state, bench.display, static_cast<long>(length));
}
BENCHMARK(BM_EchoTypedCharacter)->Arg(10)->Arg(80)->Arg(255);

}  // namespace

BENCHMARK_MAIN();
