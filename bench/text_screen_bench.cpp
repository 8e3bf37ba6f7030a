// The screen model's hot paths: clearing, printing runs of glyphs, scrolling,
// and the redirected stream.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <cstdlib>

#include "console/console.h"
#include "console/console_devices.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "support/console_probe.h"

namespace {

// No key is ever waiting and read_key answers nullopt, which line input takes as the end of the
// input, so nothing here can block on a real keyboard.
struct NullKeyboard : platform::Keyboard {
    bool key_waiting() override { return false; }
    std::optional<platform::Key> read_key() override { return std::nullopt; }
    void discard_waiting() override {}
};

// Adds up the sizes and drops the data, so that a timed loop pays for the console's own work and
// not for real output.
struct CountingStream : platform::Stream {
    std::size_t bytes = 0;
    platform::SystemError write(std::string_view data) override {
        bytes += data.size();
        return {};
    }
};

struct NoProcess : platform::Process {
    void give_back() override {}
    // Both ends are declared noreturn, so they have to leave the program rather than come back to
    // the console.
    [[noreturn]] void end(int status) override { std::exit(status); }
    [[noreturn]] void end_by_broken_pipe() override { std::exit(141); }
};

// The console with no display, on a terminal or with standard output
// redirected.
struct Devices {
    NullKeyboard keyboard;
    CountingStream output;
    CountingStream errors;
    NoProcess process;
    // Declared last on purpose: members are built in the order of declaration and destroyed in
    // reverse, so the devices this console points to exist before it and outlast it.
    console::Console console;

    // The one flag sets both stream kinds and the last argument of run_mode_for together, so a
    // benchmark cannot ask for a mixed case. The null display means that nothing is shown.
    explicit Devices(bool redirected)
        : console(console::make_console_devices(nullptr, keyboard, output, errors, process,
                                                platform::run_mode_for(platform::StreamKinds{!redirected, !redirected}, redirected))) {}
};

void BM_clear_screen(benchmark::State& state) {
    Devices devices(false);
    for (auto _ : state) {
        devices.console.clear_screen();
        // Hands the address of the cells to the benchmark library as a used result, so that the
        // compiler does not drop the work that fills them.
        benchmark::DoNotOptimize(testing_support::model_of(devices.console).cells.data());
    }
}
BENCHMARK(BM_clear_screen);

void BM_print_full_row(benchmark::State& state) {
    Devices devices(false);
    const std::string row(80, '=');
    for (auto _ : state) {
        // 80 glyphs from column 1 fill row 5 exactly and leave the cursor past column 80. Without
        // this locate the next pass would go on to the row below, and in time the benchmark would
        // measure scrolling.
        devices.console.locate(5, 1);
        devices.console.print_text(row);
        benchmark::DoNotOptimize(testing_support::model_of(devices.console).cells.data());
    }
    // The 80 is the length of row and has to change with it, or the reported throughput is wrong.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 80);
}
BENCHMARK(BM_print_full_row);

void BM_print_short_item(benchmark::State& state) {
    Devices devices(false);
    for (auto _ : state) {
        // The 18 characters from column 20 end at column 37, so this measures a short item that
        // never wraps.
        devices.console.locate(12, 20);
        devices.console.print_text("Capacitance in uf ");
        benchmark::DoNotOptimize(testing_support::model_of(devices.console).cells.data());
    }
}
BENCHMARK(BM_print_short_item);

// A long text that wraps over rows and scrolls the region on every line.
void BM_print_line_scrolling(benchmark::State& state) {
    Devices devices(false);
    const std::string text(200, 'x');
    // Needed only once: a step to a new row from row 24 scrolls and leaves the cursor on row 24.
    // The 200 glyphs take 80, 80 and 40 columns.
    devices.console.locate(24, 1);
    for (auto _ : state) {
        devices.console.print_line(text);
        benchmark::DoNotOptimize(testing_support::model_of(devices.console).cells.data());
    }
}
BENCHMARK(BM_print_line_scrolling);

// Roughly what one calculation draws: three clears, a framed screen of
// about thirty items.
void BM_calculation_screens(benchmark::State& state) {
    Devices devices(false);
    // One corner, 78 bars and one corner make the full 80 columns. The codes are code page 437 box
    // characters, one byte to a cell.
    const std::string frame_top = "\xC9" + std::string(78, '\xCD') + "\xBB";
    const std::string frame_side = "\xBA" + std::string(78, ' ') + "\xBA";
    for (auto _ : state) {
        for (int screen = 0; screen < 3; ++screen) {
            devices.console.set_colour(1, 3);
            devices.console.clear_screen();
            devices.console.locate(1, 1);
            devices.console.print_text(frame_top);
            for (int row = 2; row <= 8; ++row) {
                devices.console.locate(row, 1);
                devices.console.print_text(frame_side);
            }
            devices.console.set_colour(15, 1);
            devices.console.locate(10, 10);
            devices.console.print_line("Enter the frequency in Hz ");
            devices.console.print_text("Xc = ");
            devices.console.print_text(" 159.1549 ");
            devices.console.print_text("\xEA ");
        }
        benchmark::DoNotOptimize(testing_support::model_of(devices.console).cells.data());
    }
}
BENCHMARK(BM_calculation_screens);

void BM_redirected_print_line(benchmark::State& state) {
    Devices devices(true);
    for (auto _ : state) {
        devices.console.print_line("Capacitive reactance  159.1549 ohms");
    }
    // The running total is looked at once, after the loop, which is enough to keep the writes that
    // feed it.
    benchmark::DoNotOptimize(devices.output.bytes);
}
BENCHMARK(BM_redirected_print_line);

}  // namespace

// Defines main, which runs the registered benchmarks, so it has to stand outside the unnamed
// namespace.
BENCHMARK_MAIN();
