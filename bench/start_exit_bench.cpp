// Start to exit of a whole batch run that goes title -> menu -> choice 5
// (`printf '\n5\n' | velmorax > /dev/null`), against a statically linked
// program that writes one byte and ends. Both are run turn about in one
// benchmark, so that the machine's state is the same for both; the counters
// give each one's mean time per run and their ratio.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

extern char** environ;

namespace {

constexpr std::string_view title_then_choice_5 = "\n5\n";

// An in-memory file holding the input, read from its start by each run.
int input_file() {
    const int fd = memfd_create("start_exit_input", 0);
    if (fd >= 0 && write(fd, title_then_choice_5.data(), title_then_choice_5.size()) !=
                       static_cast<ssize_t>(title_then_choice_5.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Seconds from spawn to the reaped exit; negative when the run failed.
double run_once(const char* program, int input, int null_output) {
    if (lseek(input, 0, SEEK_SET) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_output, STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_start_to_exit_against_static_one_byte_program(benchmark::State& state) {
    const int input = input_file();
    const int null_output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (input < 0 || null_output < 0) {
        state.SkipWithError("cannot set up the input or /dev/null");
        return;
    }
    double program_seconds = 0;
    double yardstick_seconds = 0;
    for (auto _ : state) {
        const double program = run_once(VELMORAX_BINARY, input, null_output);
        const double yardstick = run_once(STATIC_ONE_BYTE_WRITER, input, null_output);
        if (program < 0 || yardstick < 0) {
            state.SkipWithError("a run did not end with status 0");
            break;
        }
        program_seconds += program;
        yardstick_seconds += yardstick;
        state.SetIterationTime(program);
    }
    close(input);
    close(null_output);
    const auto runs = static_cast<double>(state.iterations());
    if (runs > 0 && yardstick_seconds > 0) {
        state.counters["velmorax_us"] = program_seconds / runs * 1e6;
        state.counters["one_byte_static_us"] = yardstick_seconds / runs * 1e6;
        state.counters["ratio"] = program_seconds / yardstick_seconds;
    }
}
BENCHMARK(BM_start_to_exit_against_static_one_byte_program)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
