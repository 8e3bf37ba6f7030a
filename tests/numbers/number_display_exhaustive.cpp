// number_text(float) for every one of the 2^32 bit patterns that is a
// finite Single, against the exact decimal expansion reckoned with GMP.
// Opt-in: it runs for minutes on all cores. Exit status 0 when all match.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/number_text.h"
#include "number_oracle.h"

namespace {

// Patterns below 2^31 have the sign bit clear. They split into exactly 2048 blocks of 2^20, so no
// block runs past the end.
constexpr std::uint64_t positive_patterns = 0x80000000ull;
constexpr std::uint64_t block_size = 1u << 20;

struct Progress {
    std::atomic<std::uint64_t> next_block{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
};

void report_mismatch(Progress& progress, std::uint32_t bits, const std::string& got,
                     const std::string& wanted) {
    // fetch_add returns the count before adding, so the first 50 mismatches are printed and later
    // ones are still counted.
    if (progress.mismatches.fetch_add(1) < 50) {
        const std::lock_guard<std::mutex> lock(progress.report_lock);
        std::printf("mismatch %08X: got \"%s\" wanted \"%s\"\n", bits, got.c_str(), wanted.c_str());
    }
}

// Each positive pattern and its negative counterpart share one reckoning.
void check_blocks(Progress& progress) {
    // Each worker needs its own Oracle, because expected() overwrites the big integer and digit
    // buffer held in the object.
    number_oracle::Oracle oracle;
    for (;;) {
        // The atomic step gives each block to one worker. Block 2048 starts at 2^31, which ends
        // the loop for whoever draws it.
        const std::uint64_t block = progress.next_block.fetch_add(1);
        const std::uint64_t first = block * block_size;
        if (first >= positive_patterns) {
            return;
        }
        std::uint64_t checked = 0;
        for (std::uint64_t pattern = first; pattern < first + block_size; ++pattern) {
            const auto bits = static_cast<std::uint32_t>(pattern);
            if ((bits & 0x7F800000u) == 0x7F800000u) {
                continue;  // infinities and NaNs never reach number_text
            }
            const float value = std::bit_cast<float>(bits);
            const number_oracle::Expected expected =
                oracle.expected(number_oracle::binary_value(value), 7, 'E');
            const std::string positive = testing_support::number_text(value);
            if (positive != expected.text && positive != expected.tie_text) {
                report_mismatch(progress, bits, positive, expected.text);
            }
            // Minus zero shows as " 0" with no minus, so zero keeps the positive text instead of
            // having its first character replaced.
            const std::string wanted_negative = value == 0 ? expected.text : number_oracle::negated(expected.text);
            const std::string negative = testing_support::number_text(-value);
            if (negative != wanted_negative) {
                report_mismatch(progress, bits | 0x80000000u, negative, wanted_negative);
            }
            // Two texts were compared, one per sign. A full run therefore counts 2 x 255 x 2^23 =
            // 4278190080.
            checked += 2;
        }
        progress.checked.fetch_add(checked);
    }
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        // std::thread copies its arguments and Progress cannot be copied, so it goes by reference.
        // It must outlive the workers, which the joins below ensure.
        workers.emplace_back(check_blocks, std::ref(progress));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t mismatches = progress.mismatches.load();
    std::printf("%llu finite Singles checked on %u threads in %.1f s\n",
                static_cast<unsigned long long>(progress.checked.load()), threads, seconds);
    // A text adds at most one mismatch and is always counted as checked, so this subtraction
    // cannot wrap below zero once the workers have joined.
    std::printf("%llu passed, %llu failed\n",
                static_cast<unsigned long long>(progress.checked.load() - mismatches),
                static_cast<unsigned long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
