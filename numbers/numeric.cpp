/*
 * Computes powers and roundings in Extended and raises a numbered error where a result would leave
 * its range. power settles a zero base itself, hands the magnitude of any other to a base-2
 * logarithm and exponential, and puts the sign back. The table in power_of_ten is filled through
 * power on the first call and then kept, so set_floating_point_environment has to run before that.
 */
#include "numbers/numeric.h"

#include <array>
#include <cfenv>
#include <cstddef>
#include <cfloat>
#include <cmath>

#include "numbers/run_time_error.h"

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
#include <fenv.h>
#include <fpu_control.h>
#define VELMORAX_X87_CONTROL 1
#endif

namespace numbers {

namespace numeric_errors {

void extended_out_of_range() { raise_error(ErrorSite::extended_out_of_range); }

void divided_by_zero(bool zero_by_zero) {
    raise_error(zero_by_zero ? ErrorSite::zero_divided_by_zero : ErrorSite::divided_by_zero);
}

void unordered_comparison() { raise_error(ErrorSite::unordered_comparison); }

void single_out_of_range() { raise_error(ErrorSite::single_out_of_range); }

}  // namespace numeric_errors

namespace {

// 2^(exponent * log2(base)) for a base above zero.
Extended power_of_positive(Extended base, Extended exponent) {
    // An infinite t only stands for a very large one; its sign decides.
    const Extended t = exponent * std::log2(base);
    const Extended size = std::fabs(t);
    if (t == 0 || size < LDBL_MIN) {
        return 1;
    }
    // An Extended ends just below 2^16384, so a t from there on raises, while a t of -16384 or
    // less gives 0 without an error. An infinite t ends here too and never reaches exp2.
    if (size >= 16384) {
        if (t > 0) {
            raise_error(ErrorSite::power_out_of_range);
        }
        return 0;
    }
    return checked(std::exp2(t));
}

bool is_integer_below_2_64(Extended value) {
    return std::fabs(value) < 0x1p64L && std::trunc(value) == value;
}

bool is_odd_integer(Extended value) {
    return std::fmod(std::fabs(value), 2.0L) == 1;
}

}  // namespace

void set_floating_point_environment() {
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
#ifdef VELMORAX_X87_CONTROL
    // Nothing traps: every condition is found from the result.
    fedisableexcept(FE_ALL_EXCEPT);
    // Precision control to the full 64-bit significand.
    fpu_control_t control = 0;
    _FPU_GETCW(control);
    control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(control);
#endif
}

Extended power(Extended base, Extended exponent) {
    checked(base);
    checked(exponent);
    if (base > 0) {
        return power_of_positive(base, exponent);
    }
    if (base == 0) {
        // Only +0 gives 1 here: -0 fails this test and the next, and raises like a negative
        // exponent.
        if (exponent == 0 && !std::signbit(exponent)) {
            return 1;
        }
        if (exponent > 0) {
            return 0;
        }
        raise_error(ErrorSite::zero_to_negative_power);
    }
    if (exponent == 0) {
        return 1;
    }
    if (!is_integer_below_2_64(exponent)) {
        raise_error(ErrorSite::negative_to_fractional_power);
    }
    // The logarithm needs a positive base, so the sign comes from the exponent's parity: (-2)^3
    // takes 2^3 = 8 and, 3 being odd, returns -8.
    const Extended magnitude = power_of_positive(-base, exponent);
    return is_odd_integer(exponent) ? -magnitude : magnitude;
}

Extended power_of_ten(int exponent) {
    constexpr int largest = 24;
    constexpr std::size_t count = 49;  // -24..24
    static const std::array<Extended, count> powers = [] {
        std::array<Extended, count> result{};
        int n = -largest;
        for (Extended& entry : result) {
            entry = power(10, n++);
        }
        return result;
    }();
    if (exponent < -largest || exponent > largest) {
        return power(10, exponent);
    }
    const int index = exponent + largest;
    return powers[static_cast<std::size_t>(index)];
}

std::int16_t round_to_integer(Extended value) {
    checked(value);
    // Ties to even without relying on the current rounding mode.
    Extended rounded = std::round(value);
    // std::round takes ties away from zero; halving first finds the even neighbour: 2.5 gives 2 *
    // round(1.25) = 2. The range is tested afterwards, so -32768.5 passes as -32768, while 32767.5
    // becomes 32768 and raises.
    if (std::fabs(value - std::trunc(value)) == 0.5L) {
        rounded = 2 * std::round(value / 2);
    }
    if (rounded < -32768 || rounded > 32767) {
        raise_error(ErrorSite::integer_out_of_range);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace numbers
