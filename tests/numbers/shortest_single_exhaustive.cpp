// shortest_chars for every finite Single bit pattern, both signs, against
// std::to_chars in the general format. Opt-in: about a minute on six
// threads. Exit status 0 when all match.

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers/number_display.h"

namespace {

constexpr unsigned most_threads = 6;
constexpr std::uint64_t patterns = std::uint64_t{1} << 32U;
// 2^20 divides 2^32 into exactly 4096 chunks, so the last chunk ends at the last pattern.
constexpr std::uint64_t chunk = std::uint64_t{1} << 20U;

struct Progress {
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
};

void check_chunks(Progress& progress) {
    for (;;) {
        // fetch_add gives each chunk to one thread only. The counter runs past the end by one
        // chunk per thread, which 64 bits hold easily.
        const std::uint64_t first = progress.next.fetch_add(chunk);
        if (first >= patterns) {
            return;
        }
        std::uint64_t checked = 0;
        for (std::uint64_t bits = first; bits < first + chunk; ++bits) {
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            if (!std::isfinite(value)) {
                continue;
            }
            char wanted[64];
            const std::to_chars_result end =
                std::to_chars(wanted, wanted + sizeof wanted, value, std::chars_format::general);
            // to_chars writes no terminator, so the length comes from end.ptr.
            const std::string_view expected(wanted, static_cast<std::size_t>(end.ptr - wanted));
            const numbers::NumberChars text = numbers::shortest_chars(value);
            // Each mismatch is counted, but only the first 50 are printed. The count must stay
            // behind the comparison, or matches would be counted too.
            if (text.view() != expected && progress.mismatches.fetch_add(1) < 50) {
                const std::lock_guard<std::mutex> lock(progress.report_lock);
                std::printf("mismatch %08llx: got \"%s\" wanted \"%s\"\n", static_cast<unsigned long long>(bits),
                            std::string(text.view()).c_str(), std::string(expected).c_str());
            }
            ++checked;
        }
        progress.checked.fetch_add(checked);
    }
}

}  // namespace

int main() {
    Progress progress;
    // hardware_concurrency may return 0 when the number is unknown; the lower bound then still
    // gives one worker.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, most_threads);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        // Progress holds atomics and a mutex and cannot be copied, so the threads share it by
        // reference.
        workers.emplace_back(check_chunks, std::ref(progress));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::printf("%llu Singles checked, %llu mismatches\n", static_cast<unsigned long long>(progress.checked.load()),
                static_cast<unsigned long long>(progress.mismatches.load()));
    // Exponent field 255 holds the infinities and NaNs, 2^23 patterns for each sign, which leaves
    // 4278190080. Comparing this with checked fails a run that skipped patterns.
    constexpr std::uint64_t finite_patterns = patterns - 2 * (std::uint64_t{1} << 23U);
    return progress.mismatches.load() == 0 && progress.checked.load() == finite_patterns ? 0 : 1;
}
