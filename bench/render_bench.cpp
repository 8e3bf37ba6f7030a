// What the terminal side costs: bytes and write calls per flush for the
// screens the program paints, Backspace at a line's end, and the time from
// process start to the first painted frame (against a program that writes
// one byte), with the program's peak memory.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal_display.h"
#include "platform/terminal_renderer.h"
#include "support/sample_frames.h"

namespace {

using testing_support::SampleFrame;

// Presents frames on a display whose descriptor keeps write boundaries,
// so that the write calls of one flush can be counted.
struct FlushProbe {
    int fds[2] = {-1, -1};
    std::unique_ptr<platform::TerminalDisplay> display;

    FlushProbe() {
        socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds);
        display = std::make_unique<platform::TerminalDisplay>(fds[0], platform::TerminalOptions{});
    }
    ~FlushProbe() {
        close(fds[0]);
        close(fds[1]);
    }

    struct Flush {
        std::size_t bytes = 0;
        int writes = 0;
    };

    Flush present(const SampleFrame& frame) {
        display->present(frame.frame());
        Flush flush;
        std::vector<char> packet(1 << 16);
        for (;;) {
            ssize_t n = recv(fds[1], packet.data(), packet.size(), MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            flush.bytes += static_cast<std::size_t>(n);
            ++flush.writes;
        }
        return flush;
    }
};

void report(benchmark::State& state, FlushProbe::Flush flush) {
    state.counters["bytes"] = static_cast<double>(flush.bytes);
    state.counters["writes"] = flush.writes;
}

void BM_first_paint_title(benchmark::State& state) {
    SampleFrame title = testing_support::title_screen_frame();
    for (auto _ : state) {
        platform::TerminalRenderer renderer;
        benchmark::DoNotOptimize(renderer.render(title.frame()));
    }
    FlushProbe probe;
    report(state, probe.present(title));
}
BENCHMARK(BM_first_paint_title);

void BM_first_paint_menu(benchmark::State& state) {
    SampleFrame menu = testing_support::main_menu_frame();
    for (auto _ : state) {
        platform::TerminalRenderer renderer;
        benchmark::DoNotOptimize(renderer.render(menu.frame()));
    }
    FlushProbe probe;
    report(state, probe.present(menu));
}
BENCHMARK(BM_first_paint_menu);

void BM_title_then_menu(benchmark::State& state) {
    SampleFrame title = testing_support::title_screen_frame();
    SampleFrame menu = testing_support::main_menu_frame();
    for (auto _ : state) {
        state.PauseTiming();
        platform::TerminalRenderer renderer;
        renderer.render(title.frame());
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderer.render(menu.frame()));
    }
    FlushProbe probe;
    probe.present(title);
    report(state, probe.present(menu));
}
BENCHMARK(BM_title_then_menu);

void BM_one_cell_change(benchmark::State& state) {
    SampleFrame menu = testing_support::main_menu_frame();
    menu.cursor_shape = platform::CursorShape::hidden;
    platform::TerminalRenderer renderer;
    renderer.render(menu.frame());
    std::string out;
    std::size_t bytes = 0;
    std::uint8_t character = 'A';
    for (auto _ : state) {
        menu.put(12, 40, character, 0x70);
        character = character == 'Z' ? 'A' : static_cast<std::uint8_t>(character + 1);
        out.clear();
        renderer.render(menu.frame(), out);
        bytes = out.size();
    }
    FlushProbe probe;
    probe.present(menu);
    menu.put(12, 40, '#', 0x70);
    report(state, probe.present(menu));
    state.counters["bytes_renderer"] = static_cast<double>(bytes);
}
BENCHMARK(BM_one_cell_change);

// One edit after another at the end of the menu's entry line, with the
// cursor shown; the line starts over whenever `used_up` says so.
template <typename Edit, typename UsedUp>
void edit_at_end_of_line(benchmark::State& state, const SampleFrame& start, Edit edit, UsedUp used_up) {
    SampleFrame menu = start;
    platform::TerminalRenderer renderer;
    renderer.render(menu.frame());
    std::string out;
    std::size_t edits = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (used_up(menu)) {
            state.PauseTiming();
            menu = start;
            out.clear();
            renderer.render(menu.frame(), out);
            state.ResumeTiming();
        }
        edit(menu);
        out.clear();
        renderer.render(menu.frame(), out);
        bytes += out.size();
        ++edits;
    }
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(edits);
}

void BM_typing_at_end_of_line(benchmark::State& state) {
    edit_at_end_of_line(
        state, testing_support::main_menu_frame(),
        [](SampleFrame& menu) {
            menu.put(menu.cursor_row, menu.cursor_column, '7', 0x1F);
            ++menu.cursor_column;
        },
        [](const SampleFrame& menu) { return menu.cursor_column >= 80; });
}
BENCHMARK(BM_typing_at_end_of_line);

// Target: at most 3 bytes (15 with the cursor hidden and shown around it).
void BM_backspace_at_end_of_line(benchmark::State& state) {
    SampleFrame typed = testing_support::main_menu_frame();
    const int line_start = typed.cursor_column;
    typed.text(typed.cursor_row, line_start, std::string(30, '7'), 0x1F);
    typed.cursor_column += 30;
    edit_at_end_of_line(
        state, typed,
        [](SampleFrame& menu) {
            --menu.cursor_column;
            menu.put(menu.cursor_row, menu.cursor_column, ' ', 0x1F);
        },
        [line_start](const SampleFrame& menu) { return menu.cursor_column == line_start; });
}
BENCHMARK(BM_backspace_at_end_of_line);

// A program under a fresh pseudo-terminal, timed from just before fork
// until `done` holds for what it has written.
struct Started {
    double seconds = 0;
    std::size_t bytes = 0;
    long peak_kib = 0;
    bool ok = false;
    std::string output;
};

Started run_until(std::vector<std::string> arguments, const std::function<bool(const std::string&)>& done) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    Started started;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        return started;
    }
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    std::string output;
    char buffer[8192];
    while (!done(output)) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) {
            break;
        }
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    auto end = std::chrono::steady_clock::now();
    started.ok = done(output);
    started.seconds = std::chrono::duration<double>(end - begin).count();
    started.bytes = output.size();
    started.output = output;
    // The whole process group: under strace the program is strace's child.
    kill(-pid, SIGTERM);
    int status = 0;
    rusage usage{};
    for (int waited_ms = 0; wait4(pid, &status, WNOHANG, &usage) == 0; waited_ms += 10) {
        // Keep reading so the program's last words do not block it.
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10) > 0) {
            (void)!read(master, buffer, sizeof buffer);
        }
        if (waited_ms == 2000) {
            kill(-pid, SIGKILL);
        }
    }
    started.peak_kib = usage.ru_maxrss;
    close(master);
    return started;
}

// The title screen is painted once the cursor is shown at its entry point.
bool title_painted(const std::string& output) { return output.find("\x1b[?25h") != std::string::npos; }

bool anything(const std::string& output) { return !output.empty(); }

void BM_start_to_first_paint(benchmark::State& state) {
    Started last;
    for (auto _ : state) {
        last = run_until({VELMORAX_BINARY}, title_painted);
        if (!last.ok) {
            state.SkipWithError("the title screen was not painted");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["first_paint_bytes"] = static_cast<double>(last.bytes);
    state.counters["peak_KiB"] = static_cast<double>(last.peak_kib);
}
BENCHMARK(BM_start_to_first_paint)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_start_to_first_byte_of_trivial_program(benchmark::State& state) {
    Started last;
    for (auto _ : state) {
        last = run_until({ONE_BYTE_WRITER}, anything);
        if (!last.ok) {
            state.SkipWithError("no byte arrived");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_KiB"] = static_cast<double>(last.peak_kib);
}
BENCHMARK(BM_start_to_first_byte_of_trivial_program)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Target: at most 1.2 times the yardstick. The real program's start to its
// first complete paint, against a static program that only writes the same
// bytes (captured from a first run here, so never out of date), turn about
// under the same TERM; the counters give each one's mean and their ratio.
void BM_start_to_first_paint_against_static_writer(benchmark::State& state) {
    const Started captured = run_until({VELMORAX_BINARY}, title_painted);
    const std::size_t paint_end = captured.output.find("\x1b[?25h");
    if (!captured.ok || paint_end == std::string::npos) {
        state.SkipWithError("the title screen was not painted");
        return;
    }
    const std::string paint = captured.output.substr(0, paint_end + 6);
    if (paint.find('\0') != std::string::npos) {
        state.SkipWithError("the paint holds a byte 0, which an argument cannot");
        return;
    }
    double program_seconds = 0;
    double yardstick_seconds = 0;
    for (auto _ : state) {
        const Started program = run_until({VELMORAX_BINARY}, title_painted);
        const Started yardstick = run_until({STATIC_FIRST_PAINT_WRITER, paint}, title_painted);
        if (!program.ok || !yardstick.ok || program.output.substr(0, paint.size()) != paint) {
            state.SkipWithError("a run did not paint the same bytes");
            return;
        }
        program_seconds += program.seconds;
        yardstick_seconds += yardstick.seconds;
        state.SetIterationTime(program.seconds);
    }
    const auto runs = static_cast<double>(state.iterations());
    if (runs > 0 && yardstick_seconds > 0) {
        state.counters["velmorax_us"] = program_seconds / runs * 1e6;
        state.counters["static_writer_us"] = yardstick_seconds / runs * 1e6;
        state.counters["ratio"] = program_seconds / yardstick_seconds;
        state.counters["paint_bytes"] = static_cast<double>(paint.size());
    }
}
BENCHMARK(BM_start_to_first_paint_against_static_writer)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The write calls the real program makes up to its first painted frame,
// counted with strace (skipped when strace is missing or may not trace).
void BM_first_paint_write_calls(benchmark::State& state) {
    std::string trace = "/tmp/velmorax_render_bench_trace." + std::to_string(getpid());
    Started started;
    for (auto _ : state) {
        started = run_until({"strace", "-qq", "-e", "trace=write", "-o", trace, VELMORAX_BINARY}, title_painted);
    }
    std::ifstream lines(trace);
    std::string line;
    int writes = 0;
    while (std::getline(lines, line)) {
        // The restore sequence the SIGTERM at the end brings is not part of it.
        if (line.find("\\33[?7h") != std::string::npos) {
            break;
        }
        writes += line.starts_with("write(1,");
    }
    std::remove(trace.c_str());
    if (!started.ok || writes == 0) {
        state.SkipWithError("strace could not trace the program");
        return;
    }
    state.counters["writes"] = writes;
    state.counters["bytes"] = static_cast<double>(started.bytes);
}
BENCHMARK(BM_first_paint_write_calls)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
