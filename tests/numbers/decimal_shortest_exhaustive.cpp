// decimal_shortest_chars for every number it writes, each of up to six
// digits at each power it takes, against shortest_chars of the Single the
// number reads back as. Opt-in: a minute or more on all cores. Exit
// status 0 when all match.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "numbers/number_display.h"

namespace {

constexpr int lowest_power = -43;  // the first digit at 1e-37
constexpr int highest_power = 38;

struct Progress {
    std::atomic<int> next_power{lowest_power};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report_lock;
};

void check_powers(Progress& progress) {
    for (;;) {
        const int power = progress.next_power.fetch_add(1);
        if (power > highest_power) {
            return;
        }
        std::uint64_t checked = 0;
        for (std::uint32_t digits = 1; digits < 1'000'000; ++digits) {
            numbers::NumberChars text;
            if (digits % 10 == 0 || !numbers::decimal_shortest_chars(digits, power, text)) {
                continue;
            }
            const std::string typed = std::to_string(digits) + "e" + std::to_string(power);
            const auto value = static_cast<float>(std::strtod(typed.c_str(), nullptr));
            const numbers::NumberChars wanted = numbers::shortest_chars(value);
            if (text.view() != wanted.view() && progress.mismatches.fetch_add(1) < 50) {
                const std::lock_guard<std::mutex> lock(progress.report_lock);
                std::printf("mismatch %s: got \"%s\" wanted \"%s\"\n", typed.c_str(), std::string(text.view()).c_str(),
                            std::string(wanted.view()).c_str());
            }
            ++checked;
        }
        progress.checked.fetch_add(checked);
    }
}

}  // namespace

int main() {
    Progress progress;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back(check_powers, std::ref(progress));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::printf("%llu numbers checked, %llu mismatches\n", static_cast<unsigned long long>(progress.checked.load()),
                static_cast<unsigned long long>(progress.mismatches.load()));
    return progress.mismatches.load() == 0 && progress.checked.load() > 0 ? 0 : 1;
}
