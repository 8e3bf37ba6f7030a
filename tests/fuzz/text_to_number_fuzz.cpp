// text_to_number on arbitrary bytes: a Double, "Overflow" or "Type
// mismatch", and nothing else.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/run_time_errors.h"
#include "numbers/numeric.h"
#include "numbers/text_to_number.h"
#include "fuzz_support.h"

// libFuzzer calls this once, before the first input, so the floating-point settings are in place
// for every conversion.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

struct Outcome {
    bool raised = false;
    int number = 0;
    double value = 0;
};

// Only RunTimeError becomes an outcome. Any other exception leaves the function uncaught and stops
// the fuzzer, which is how "nothing else" is enforced.
Outcome convert(std::string_view text) {
    Outcome outcome;
    try {
        outcome.value = numbers::text_to_number(text);
    } catch (const console::RunTimeError& error) {
        outcome.raised = true;
        outcome.number = error.number;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Outcome first = convert(text);
    if (first.raised) {
        fuzzing::require(first.number == numbers::overflow || first.number == numbers::type_mismatch,
                         "text_to_number raised an error other than 6 or 13");
    } else {
        fuzzing::require(std::isfinite(first.value), "text_to_number gave a non-finite Double");
    }
    // Without a digit of any base there is no number: 0, or a refused
    // type mark after nothing.
    bool has_digit = false;
    // Hex letters count as digits wherever they stand, so text such as "E" skips the checks below.
    // The cast is needed because isxdigit is undefined for negative char values.
    for (char c : text) {
        has_digit = has_digit || std::isxdigit(static_cast<unsigned char>(c)) != 0;
    }
    if (!has_digit) {
        fuzzing::require(!first.raised || first.number == console::type_mismatch,
                         "text without digits overflowed");
        // -0.0 == 0 is true, so the sign bit has to be tested separately to tell positive zero
        // from negative.
        fuzzing::require(first.raised || (first.value == 0 && !std::signbit(first.value)),
                         "text without digits is not positive 0");
    }
    // No hidden state: the same text gives the same outcome.
    const Outcome second = convert(text);
    fuzzing::require(first.raised == second.raised && first.number == second.number,
                     "text_to_number raised differently on the same text");
    // The sign is compared by itself because the value comparison below treats 0.0 and -0.0 as
    // equal. NaN cannot upset that comparison, since the isfinite check has already ruled it out.
    fuzzing::require(first.raised || std::signbit(first.value) == std::signbit(second.value),
                     "text_to_number gave a different sign on the same text");
    fuzzing::require(first.raised || first.value == second.value,
                     "text_to_number gave a different value on the same text");
    return 0;
}
