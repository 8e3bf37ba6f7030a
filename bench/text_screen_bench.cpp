// The screen model's hot paths: clearing, printing runs of glyphs, scrolling,
// and the redirected stream.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "platform/keyboard.h"
#include "platform/stream.h"

namespace {

struct NullKeyboard : platform::Keyboard {
    bool key_waiting() override { return false; }
    std::optional<platform::Key> read_key() override { return std::nullopt; }
    void discard_waiting() override {}
};

struct CountingStream : platform::Stream {
    std::size_t bytes = 0;
    void write(std::string_view data) override { bytes += data.size(); }
    void flush() override {}
};

struct Devices {
    NullKeyboard keyboard;
    CountingStream output;

    explicit Devices(bool redirected) {
        console::ConsoleDevices devices;
        devices.keyboard = &keyboard;
        devices.output = &output;
        devices.stdout_is_console = !redirected;
        console::open_screen(devices);
    }
};

void BM_clear_screen(benchmark::State& state) {
    Devices devices(false);
    for (auto _ : state) {
        console::clear_screen();
        benchmark::DoNotOptimize(console::text_screen().cells.data());
    }
}
BENCHMARK(BM_clear_screen);

void BM_print_full_row(benchmark::State& state) {
    Devices devices(false);
    const std::string row(80, '=');
    for (auto _ : state) {
        console::locate(5, 1);
        console::print_text(row);
        benchmark::DoNotOptimize(console::text_screen().cells.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 80);
}
BENCHMARK(BM_print_full_row);

void BM_print_short_item(benchmark::State& state) {
    Devices devices(false);
    for (auto _ : state) {
        console::locate(12, 20);
        console::print_text("Capacitance in uf ");
        benchmark::DoNotOptimize(console::text_screen().cells.data());
    }
}
BENCHMARK(BM_print_short_item);

// A long text that wraps over rows and scrolls the region on every line.
void BM_print_line_scrolling(benchmark::State& state) {
    Devices devices(false);
    const std::string text(200, 'x');
    console::locate(24, 1);
    for (auto _ : state) {
        console::print_line(text);
        benchmark::DoNotOptimize(console::text_screen().cells.data());
    }
}
BENCHMARK(BM_print_line_scrolling);

// Roughly what one calculation draws: three clears, a framed screen of
// about thirty items.
void BM_calculation_screens(benchmark::State& state) {
    Devices devices(false);
    const std::string frame_top = "\xC9" + std::string(78, '\xCD') + "\xBB";
    const std::string frame_side = "\xBA" + std::string(78, ' ') + "\xBA";
    for (auto _ : state) {
        for (int screen = 0; screen < 3; ++screen) {
            console::set_colour(1, 3);
            console::clear_screen();
            console::locate(1, 1);
            console::print_text(frame_top);
            for (int row = 2; row <= 8; ++row) {
                console::locate(row, 1);
                console::print_text(frame_side);
            }
            console::set_colour(15, 1);
            console::locate(10, 10);
            console::print_line("Enter the frequency in Hz ");
            console::print_text("Xc = ");
            console::print_text(" 159.1549 ");
            console::print_text("\xEA ");
        }
        benchmark::DoNotOptimize(console::text_screen().cells.data());
    }
}
BENCHMARK(BM_calculation_screens);

void BM_redirected_print_line(benchmark::State& state) {
    Devices devices(true);
    for (auto _ : state) {
        console::print_line("Capacitive reactance  159.1549 ohms");
    }
    benchmark::DoNotOptimize(devices.output.bytes);
}
BENCHMARK(BM_redirected_print_line);

}  // namespace

BENCHMARK_MAIN();
