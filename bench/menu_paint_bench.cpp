// First paint of the main menu on a real terminal: the real program in an
// 80x25 pseudo-terminal (xterm-256color, UTF-8), the bytes it sends from the
// title screen's Enter until the menu stands complete in the emulator and
// the program waits for the selection. Also the same menu painted by the
// renderer from nothing, and after the title screen, for comparison, on a
// terminal with back-colour erase and on one without it and ECH (GNU
// screen's default, tmux's own terminfo entries), where every blank is
// written as a space.
//
// Targets: at most 1,100 bytes with back-colour erase (an ncurses program
// needs 1,705 for the same cells, a careful hand-written renderer 1,066).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/terminal_renderer.h"
#include "support/pty_runner.h"
#include "support/sample_frames.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyRunner;
using testing_support::TerminalEmulator;

constexpr std::string_view title_prompt = "Press <ENTER> to continue.";

bool shows_menu(const TerminalEmulator& screen) {
    static const testing_support::SampleFrame menu = testing_support::main_menu_frame();
    return static_cast<bool>(testing_support::shows_cells(screen, menu.cells)) && screen.cursor().row == 19 &&
           screen.cursor().column == 41 && screen.cursor().visible;
}

struct MenuPaint {
    bool ok = false;
    std::size_t bytes = 0;
    std::string what_failed;
};

// One run: start, title screen, Enter, the menu; then 5 ends the program.
MenuPaint paint_menu_once(benchmark::State* state) {
    MenuPaint paint;
    PtyRunner run;
    if (!run.start(&paint.what_failed)) {
        return paint;
    }
    if (!run.wait_for_text(title_prompt)) {
        paint.what_failed = "no title screen";
        return paint;
    }
    // Whatever the title screen still sends (its last frame) is not counted.
    run.settle(50ms);
    const std::size_t before = run.output().size();
    if (state != nullptr) {
        state->ResumeTiming();
    }
    run.send(testing_support::keys::enter);
    const bool shown = run.wait_for(shows_menu);
    if (state != nullptr) {
        state->PauseTiming();
    }
    if (!shown) {
        paint.what_failed = "menu not shown:\n" + run.screen_dump();
        return paint;
    }
    // The program now waits at the selection: nothing more may come.
    run.settle(50ms);
    paint.bytes = run.output().size() - before;
    run.send("5\r");
    auto result = run.wait_exit();
    paint.ok = result && result->exited && result->status == 0;
    if (!paint.ok) {
        paint.what_failed = "did not end with status 0";
    }
    return paint;
}

// Wall time from Enter to the finished menu, bytes as a counter.
void BM_menu_first_paint_in_pty(benchmark::State& state) {
    MenuPaint last;
    for (auto _ : state) {
        state.PauseTiming();
        last = paint_menu_once(&state);
        state.ResumeTiming();
        if (!last.ok) {
            state.SkipWithError(last.what_failed.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(last.bytes);
    state.counters["target_bytes"] = 1100;
}
BENCHMARK(BM_menu_first_paint_in_pty)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The renderer alone: the menu on a terminal it knows nothing about, and
// the menu over the title screen as the program has it.
platform::TerminalOptions erasing(bool back_colour_erase) {
    platform::TerminalOptions options;
    options.back_colour_erase = back_colour_erase;
    options.erase_characters = back_colour_erase;
    return options;
}

void BM_menu_render_from_nothing(benchmark::State& state, bool back_colour_erase) {
    const testing_support::SampleFrame menu = testing_support::main_menu_frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        platform::TerminalRenderer renderer(erasing(back_colour_erase));
        std::string out = renderer.render(menu.frame());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_menu_render_from_nothing, bce, true);
BENCHMARK_CAPTURE(BM_menu_render_from_nothing, no_bce, false);

void BM_menu_render_over_title(benchmark::State& state, bool back_colour_erase) {
    const testing_support::SampleFrame title = testing_support::title_screen_frame();
    const testing_support::SampleFrame menu = testing_support::main_menu_frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::TerminalRenderer renderer(erasing(back_colour_erase));
        renderer.render(title.frame());
        state.ResumeTiming();
        std::string out = renderer.render(menu.frame());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_menu_render_over_title, bce, true);
BENCHMARK_CAPTURE(BM_menu_render_over_title, no_bce, false);

}  // namespace

BENCHMARK_MAIN();
