// The number conversions beside the standard library's in the same run:
// number_text(float) against std::to_chars with 16 significant digits,
// shortest_chars against std::to_chars's shortest text, and text_to_number
// against strtod on the same texts.

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/number_text.h"
#include "numbers/number_display.h"
#include "numbers/text_to_number.h"

namespace {

// Times one number conversion per loop iteration, so the reported time per iteration is the time
// per number. Sample lists are built on first use and kept in function-local statics; the BM_
// functions hand them by reference to shared loop bodies, one body for each conversion. The two
// sides of a comparison walk the same list in the same order, which makes their times comparable.
// Texts for the parsing runs are printed from the same float lists, or repeated from a short list
// of typical entries.
constexpr std::size_t sample_count = 4096;

// Finite Singles of every magnitude.
std::vector<float> random_singles() {
    // The fixed seed gives the same values in every run, so timings from separate runs can be set
    // side by side.
    std::mt19937 random(1);
    std::vector<float> values;
    while (values.size() < sample_count) {
        // Reinterpreting raw bits spreads the samples evenly over bit patterns, not over values,
        // so tiny, huge, negative and subnormal numbers turn up. 0x3F800000, for example, becomes
        // 1.0.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Infinities and NaNs (exponent bits all ones, as in 0x7F800000) are dropped and drawn
        // again, so the list still reaches its full size.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    return values;
}

// What the calculators show: results of a few digits around ohms and farads.
std::vector<float> calculator_singles() {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> mantissa(1.0F, 10.0F);
    std::vector<float> values;
    while (values.size() < sample_count) {
        // The remainder 0 to 15 becomes a power from -8 to 7: a remainder of 5 gives -3, and a
        // mantissa of 4.7 then makes about 0.0047.
        const int power = static_cast<int>(random() % 16) - 8;
        values.push_back(mantissa(random) * std::pow(10.0F, static_cast<float>(power)));
    }
    return values;
}

// The format must take exactly one double, since each float is widened before printing.
std::vector<std::string> texts_of(const std::vector<float>& values, const char* format) {
    std::vector<std::string> texts;
    for (const float value : values) {
        // "%.9g" needs at most 15 characters for a float, as in -1.23456789e-38, plus the
        // terminator.
        char text[40];
        std::snprintf(text, sizeof text, format, static_cast<double>(value));
        texts.emplace_back(text);
    }
    return texts;
}

// What people type into a field.
std::vector<std::string> typed_texts() {
    const std::vector<std::string> typical = {"159",  "1000",   "0.159", "4.7E-6", "2200", "1E-12",
                                              "6.2832", "50",   ".01",   "33000",  "1.5e3", "470"};
    std::vector<std::string> texts;
    while (texts.size() < sample_count) {
        // Cycles through the twelve entries until the list is full; text 12 is "159" again.
        texts.push_back(typical[texts.size() % typical.size()]);
    }
    return texts;
}

void number_text_of(benchmark::State& state, const std::vector<float>& values) {
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps at the end of the list, so the list must not be empty. The time includes
        // making the std::string.
        std::string text = testing_support::number_text(values[i++ % values.size()]);
        benchmark::DoNotOptimize(text);
    }
}

void to_chars_of(benchmark::State& state, const std::vector<float>& values) {
    std::size_t i = 0;
    for (auto _ : state) {
        char text[40];
        // No terminator is written; the text ends at result.ptr.
        const auto result =
            std::to_chars(text, text + sizeof text, values[i++ % values.size()], std::chars_format::general, 16);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::DoNotOptimize(text);
    }
}

void shortest_chars_of(benchmark::State& state, const std::vector<float>& values) {
    std::size_t i = 0;
    for (auto _ : state) {
        // Takes the float itself, not a widened double, as its std::to_chars counterpart does.
        const numbers::NumberChars text = numbers::shortest_chars(values[i++ % values.size()]);
        benchmark::DoNotOptimize(text);
    }
}

void to_chars_shortest_of(benchmark::State& state, const std::vector<float>& values) {
    std::size_t i = 0;
    for (auto _ : state) {
        char text[40];
        // Without a precision, to_chars writes the fewest digits that read back as the same float.
        const auto result =
            std::to_chars(text, text + sizeof text, values[i++ % values.size()], std::chars_format::general);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::DoNotOptimize(text);
    }
}

void text_to_number_of(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t i = 0;
    for (auto _ : state) {
        const double value = numbers::text_to_number(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(value);
    }
}

void strtod_of(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t i = 0;
    for (auto _ : state) {
        // strtod needs the terminated text that c_str() gives; the null pointer means the end of
        // the parse is not asked for.
        const double value = std::strtod(texts[i++ % texts.size()].c_str(), nullptr);
        benchmark::DoNotOptimize(value);
    }
}

const std::vector<float>& random_values() {
    // Built on the first call, while the benchmark's arguments are evaluated and so before its
    // timed loop starts.
    static const std::vector<float> values = random_singles();
    return values;
}

const std::vector<float>& calculator_values() {
    static const std::vector<float> values = calculator_singles();
    return values;
}

const std::vector<std::string>& long_texts() {
    // Nine significant digits are enough to tell any two floats apart. Calling random_values()
    // here builds that list first if no benchmark has used it yet.
    static const std::vector<std::string> texts = texts_of(random_values(), "%.9g");
    return texts;
}

const std::vector<std::string>& short_texts() {
    // Four digits keep the texts short: 12345.678 becomes 1.235e+04.
    static const std::vector<std::string> texts = texts_of(calculator_values(), "%.4g");
    return texts;
}

const std::vector<std::string>& typed() {
    static const std::vector<std::string> texts = typed_texts();
    return texts;
}

void BM_number_text_random(benchmark::State& state) { number_text_of(state, random_values()); }
void BM_to_chars16_random(benchmark::State& state) { to_chars_of(state, random_values()); }
void BM_number_text_calculator(benchmark::State& state) { number_text_of(state, calculator_values()); }
void BM_to_chars16_calculator(benchmark::State& state) { to_chars_of(state, calculator_values()); }

void BM_shortest_chars_random(benchmark::State& state) { shortest_chars_of(state, random_values()); }
void BM_to_chars_shortest_random(benchmark::State& state) { to_chars_shortest_of(state, random_values()); }
void BM_shortest_chars_calculator(benchmark::State& state) { shortest_chars_of(state, calculator_values()); }
void BM_to_chars_shortest_calculator(benchmark::State& state) { to_chars_shortest_of(state, calculator_values()); }

void BM_text_to_number_nine_digits(benchmark::State& state) { text_to_number_of(state, long_texts()); }
void BM_strtod_nine_digits(benchmark::State& state) { strtod_of(state, long_texts()); }
void BM_text_to_number_four_digits(benchmark::State& state) { text_to_number_of(state, short_texts()); }
void BM_strtod_four_digits(benchmark::State& state) { strtod_of(state, short_texts()); }
void BM_text_to_number_typed(benchmark::State& state) { text_to_number_of(state, typed()); }
void BM_strtod_typed(benchmark::State& state) { strtod_of(state, typed()); }

// Each conversion is registered next to its standard library counterpart, so the two stand
// together in the results.
BENCHMARK(BM_number_text_random);
BENCHMARK(BM_to_chars16_random);
BENCHMARK(BM_number_text_calculator);
BENCHMARK(BM_to_chars16_calculator);
BENCHMARK(BM_shortest_chars_random);
BENCHMARK(BM_to_chars_shortest_random);
BENCHMARK(BM_shortest_chars_calculator);
BENCHMARK(BM_to_chars_shortest_calculator);
BENCHMARK(BM_text_to_number_nine_digits);
BENCHMARK(BM_strtod_nine_digits);
BENCHMARK(BM_text_to_number_four_digits);
BENCHMARK(BM_strtod_four_digits);
BENCHMARK(BM_text_to_number_typed);
BENCHMARK(BM_strtod_typed);

}  // namespace

// Expands to main, which has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
