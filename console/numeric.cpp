#include "console/numeric.h"

#include <cfenv>
#include <cfloat>
#include <cmath>

#include "console/fatal_errors.h"

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
#include <fenv.h>
#include <fpu_control.h>
#define VELMORAX_X87_CONTROL 1
#endif

namespace console {

namespace {

// Conditions are found from the results, not from the sticky flags: with
// finite operands an infinite result is an overflow and a NaN an invalid
// operation. That needs no traps and no flag bookkeeping, and does not
// depend on anything left in the flags by earlier code.
// Operands are checked the same way, so that nothing infinite ever enters.
Extended checked(Extended value) {
    if (!std::isfinite(value)) {
        raise_error(ErrorSite::extended_out_of_range);
    }
    return value;
}

// 2^(exponent * log2(base)) for a base above zero.
Extended power_of_positive(Extended base, Extended exponent) {
    // An infinite t only stands for a very large one; its sign decides.
    const Extended t = exponent * std::log2(base);
    const Extended size = std::fabs(t);
    if (t == 0 || size < LDBL_MIN) {
        return 1;
    }
    // 2^16384 is the first power of two above Extended's range. From t = -16384 down the result is
    // simply 0, without an error.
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

Extended add(Extended a, Extended b) {
    return checked(checked(a) + checked(b));
}

Extended subtract(Extended a, Extended b) {
    return checked(checked(a) - checked(b));
}

Extended multiply(Extended a, Extended b) {
    return checked(checked(a) * checked(b));
}

Extended divide(Extended a, Extended b) {
    checked(a);
    checked(b);
    if (b == 0) {
        raise_error(a == 0 ? ErrorSite::zero_divided_by_zero : ErrorSite::divided_by_zero);
    }
    return checked(a / b);
}

std::partial_ordering compare(Extended a, Extended b) {
    if (std::isnan(a) || std::isnan(b)) {
        raise_error(ErrorSite::unordered_comparison);
    }
    if (a < b) {
        return std::partial_ordering::less;
    }
    if (a > b) {
        return std::partial_ordering::greater;
    }
    return std::partial_ordering::equivalent;
}

// The conversion rounds once, from 64 to 24 bits (or to the subnormal
// precision), and overflows exactly when the value rounded with an
// unbounded exponent reaches 2^128: from 2^128 - 2^103 on.
Single to_single(Extended value) {
    const Single result = static_cast<Single>(checked(value));
    if (std::isinf(result)) {
        raise_error(ErrorSite::single_out_of_range);
    }
    return result;
}

Extended power(Extended base, Extended exponent) {
    checked(base);
    checked(exponent);
    if (base > 0) {
        return power_of_positive(base, exponent);
    }
    if (base == 0) {
        // Only a positive zero gives 1 here; an exponent of -0 runs on to the error for a negative
        // power.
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
    // The logarithm needs a positive base, so the sign is put back afterwards: (-2)^3 gives
    // magnitude 8, the exponent is odd, and the result is -8.
    const Extended magnitude = power_of_positive(-base, exponent);
    return is_odd_integer(exponent) ? -magnitude : magnitude;
}

std::int16_t round_to_integer(Extended value) {
    checked(value);
    // Ties to even without relying on the current rounding mode.
    Extended rounded = std::round(value);
    // Halving settles the tie: 2.5 gives round(1.25) = 1 and so 2, while 3.5 gives round(1.75) = 2
    // and so 4.
    if (std::fabs(value - std::trunc(value)) == 0.5L) {
        rounded = 2 * std::round(value / 2);
    }
    // Tested after rounding: 32767.4 passes as 32767, but 32767.5 becomes 32768 and raises.
    if (rounded < -32768 || rounded > 32767) {
        raise_error(ErrorSite::integer_out_of_range);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace console
