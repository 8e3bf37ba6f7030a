#pragma once
// The Extended steps that single_quotient and single_product stand for,
// and what an operation gives: the Single's bits, or the error it raises
// and where, so that both are compared at once.

#include <bit>
#include <cstdint>

#include "numbers/numeric.h"
#include "numbers/run_time_error.h"

namespace testing_support {

inline numbers::Single quotient_in_extended(numbers::Single a, numbers::Single b, numbers::Single c) {
    return numbers::to_single(numbers::divide(a, numbers::multiply(b, c)));
}

inline numbers::Single product_in_extended(numbers::Single a, numbers::Single b, numbers::Single c) {
    return numbers::to_single(numbers::multiply(numbers::multiply(a, b), c));
}

// The bits of the Single, or above 2^32 the error's number and location.
template <typename Operation>
std::uint64_t outcome_of(Operation operation) {
    try {
        return std::bit_cast<std::uint32_t>(operation());
    } catch (const numbers::RunTimeError& error) {
        return (std::uint64_t{1} << 63) | (std::uint64_t(error.number) << 32) |
               (std::uint64_t{error.location.segment} << 16) | error.location.offset;
    }
}

}  // namespace testing_support
