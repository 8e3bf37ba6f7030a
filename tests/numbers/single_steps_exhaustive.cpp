// single_quotient and single_product against the Extended steps they stand
// for, for every finite Single b, positive and negative, with a and c from
// the formulas' factors and typical values, results and errors alike.
// Opt-in: minutes on the threads given (the first argument; all cores
// otherwise). Exit status 0 when all match.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "numbers/numeric.h"
#include "support/single_steps.h"

namespace {

using testing_support::outcome_of;

// One more than the largest 32-bit pattern, so it needs a 64-bit type. Counting up to it in 32
// bits would wrap to 0 and the loop would not end.
constexpr std::uint64_t patterns = std::uint64_t{1} << 32;
// Divides the 2^32 patterns evenly into 4096 blocks. The last block therefore ends exactly at
// 2^32, and the cast to 32 bits in check_blocks loses nothing.
constexpr std::uint64_t block_size = 1U << 20;

// One a and c pair; check_blocks runs the quotient a / (b * c) and the product b * c * a on it for
// each finite b.
struct Operands {
    float a;
    float c;
};

// The factors with a frequency, a reactance or a capacitance, and others
// with many bits.
constexpr std::array operands{
    Operands{0.159F, 1000.0F},
    Operands{0.159F, 60.0F},
    Operands{0.159F, 4.7e-9F},
    Operands{1.0F, 6.2832F},
    Operands{191.6906F, 6.2832F},
    Operands{0.159F, 0x1.fffffep0F},
    // With b = 0x1.c009f4p+0 a quotient half way between two Singles as a
    // Double, and not in Extended.
    Operands{0x1.94ab6p+0F, 0x1.cbc332p+0F},
};

// Shared by the workers. next_block hands out the work, the other counters gather totals, and
// report_lock guards the printing of mismatches.
struct Progress {
    std::atomic<std::uint64_t> next_block{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> left_to_extended{0};
    std::mutex report_lock;
};

void report_mismatch(Progress& progress, const char* operation, float a, std::uint32_t b, float c) {
    // fetch_add gives the count before this mismatch, so the first 50 are printed and later ones
    // are still counted. The lock is taken just for those that print.
    if (progress.mismatches.fetch_add(1) < 50) {
        const std::lock_guard<std::mutex> lock(progress.report_lock);
        std::printf("mismatch %s a=%a b=%08X c=%a\n", operation, static_cast<double>(a), b, static_cast<double>(c));
    }
}

void check_blocks(Progress& progress) {
    // The floating-point environment belongs to a thread, so a worker has to set it for itself
    // before its first calculation; setting it in main alone would not be enough to rely on.
    numbers::set_floating_point_environment();
    for (;;) {
        // The atomic step gives a block to one thread alone, with no other coordination. After
        // block 4095 the next number is 4096, whose first pattern is 2^32, and the worker returns.
        const std::uint64_t first = progress.next_block.fetch_add(1) * block_size;
        if (first >= patterns) {
            return;
        }
        // Local counts keep the shared atomics out of the inner loop; they are added once, when
        // the block is done.
        std::uint64_t checked = 0;
        std::uint64_t left = 0;
        for (std::uint64_t pattern = first; pattern < first + block_size; ++pattern) {
            const auto bits = static_cast<std::uint32_t>(pattern);
            // An exponent field of all ones means infinity or NaN, which is 2^24 of the patterns.
            // Both zeros and the denormals stay in.
            if ((bits & 0x7F800000U) == 0x7F800000U) {
                continue;
            }
            const float b = std::bit_cast<float>(bits);
            for (const Operands& given : operands) {
                const float a = given.a;
                const float c = given.c;
                // Outcomes rather than bare values are compared, so a step that ends in an error
                // must match the same error on the other side.
                if (outcome_of([=] { return numbers::single_quotient(a, b, c); }) !=
                    outcome_of([=] { return testing_support::quotient_in_extended(a, b, c); })) {
                    report_mismatch(progress, "quotient", a, bits, c);
                }
                if (outcome_of([=] { return numbers::single_product(a, b, c); }) !=
                    outcome_of([=] { return testing_support::product_in_extended(a, b, c); })) {
                    report_mismatch(progress, "product", a, bits, c);
                }
                // Two Singles have 24 significant bits apiece, so their product needs at most 48
                // and is exact in a Double. Just the division or multiplication by a that follows
                // can round.
                const double b_times_c = static_cast<double>(b) * c;
                // Counts the results that single_if_clear declines to give from the Double. This
                // is a statistic for the summary and has no effect on pass or fail.
                left += numbers::single_if_clear(a / b_times_c) ? 0 : 1;
                left += numbers::single_if_clear(b_times_c * a) ? 0 : 1;
                checked += 2;
            }
        }
        progress.checked.fetch_add(checked);
        progress.left_to_extended.fetch_add(left);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    // atoi gives 0 for text that is no number, and max lifts that and negative values to 1.
    // hardware_concurrency may also return 0 when the count is unknown.
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::max(1, std::atoi(argv[1])))
                                      : std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        // std::ref is needed because std::thread copies its arguments, and Progress cannot be
        // copied with its atomics and mutex.
        workers.emplace_back(check_blocks, std::ref(progress));
    }
    for (std::thread& worker : workers) {
        // All workers must end before the totals are read, and before progress, which they refer
        // to, goes out of scope.
        worker.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t mismatches = progress.mismatches.load();
    std::printf("%llu operations checked on %u threads in %.1f s, %llu of them left to the Extended steps\n",
                static_cast<unsigned long long>(progress.checked.load()), threads, seconds,
                static_cast<unsigned long long>(progress.left_to_extended.load()));
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(progress.checked.load() - mismatches),
                static_cast<unsigned long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
