// Keyboard throughput: the stream keyboard over an in-memory file (batch
// input), and the terminal byte decoder.

#include <sys/mman.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "platform/fd_keyboard.h"
#include "platform/key_decoder.h"

namespace {

// Batch input as a driving program sends it: a menu choice and two fields
// per calculation.
std::string batch_input(std::size_t size) {
    const std::string calculation = "2\r\n159\r\n1000\r\n";
    std::string bytes;
    // Only whole calculations are added, so the result can run past size by up to 13 bytes:
    // 16777216 asked for gives 16777222, which is 1198373 times 14.
    while (bytes.size() < size) {
        bytes += calculation;
    }
    return bytes;
}

int memory_file(const std::string& bytes) {
    const int fd = ::memfd_create("velmorax_keyboard_bench", 0);
    // A short write counts as a failure too, so a partly filled file is never timed.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return -1;
    }
    return fd;
}

constexpr std::size_t input_size = 16 * 1024 * 1024;

void read_stream(benchmark::State& state, bool ask_key_waiting) {
    const std::string bytes = batch_input(input_size);
    const int fd = memory_file(bytes);
    if (fd < 0) {
        state.SkipWithError("memfd_create failed");
        return;
    }
    // Each pass rewinds the file, since the pass before read it to the end; without that, later
    // passes would find no input. The rewind and the making of the keyboard are part of the time
    // measured.
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        auto keyboard = platform::make_stream_keyboard(fd);
        std::size_t keys = 0;
        while (true) {
            if (ask_key_waiting) {
                benchmark::DoNotOptimize(keyboard->key_waiting());
            }
            const std::optional<platform::Key> key = keyboard->read_key();
            if (!key) {
                break;
            }
            ++keys;
        }
        benchmark::DoNotOptimize(keys);
    }
    // Uses the real length of the input, which may exceed input_size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    ::close(fd);
}

void BM_StreamKeyboard(benchmark::State& state) { read_stream(state, false); }
BENCHMARK(BM_StreamKeyboard)->Unit(benchmark::kMillisecond);

// As the line editor reads: key_waiting before every key.
void BM_StreamKeyboardWithKeyWaiting(benchmark::State& state) { read_stream(state, true); }
BENCHMARK(BM_StreamKeyboardWithKeyWaiting)->Unit(benchmark::kMillisecond);

void decode(benchmark::State& state, const std::string& piece) {
    std::string chunk;
    // Whole pieces only, so no escape sequence or multi-byte character is cut at the end of the
    // chunk. The 14-byte typed text gives 65548 bytes, not 65536.
    while (chunk.size() < 64 * 1024) {
        chunk += piece;
    }
    platform::KeyDecoder decoder;
    std::size_t keys = 0;
    for (auto _ : state) {
        // Feeding and reading use the same time 0, so no time passes for the decoder. Each chunk
        // is drained before the next is fed.
        decoder.feed(chunk, platform::DecoderTime{0});
        while (decoder.next_key(platform::DecoderTime{0})) {
            ++keys;
        }
    }
    benchmark::DoNotOptimize(keys);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}

// The literal is split after \x7f because a, b and c are hex digits and would otherwise be read as
// part of the escape.
void BM_DecodeTypedText(benchmark::State& state) { decode(state, "159\r1000\r\x7f" "abc "); }
BENCHMARK(BM_DecodeTypedText);

void BM_DecodeEditingKeys(benchmark::State& state) {
    decode(state, "\x1b[A\x1b[1;5D\x1bOP\x1b[3~\x1b[24~x\xc3\xa9\xce\xa9");
}
BENCHMARK(BM_DecodeEditingKeys);

}  // namespace

BENCHMARK_MAIN();
