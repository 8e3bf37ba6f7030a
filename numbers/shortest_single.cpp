#include "numbers/shortest_single.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace numbers {

namespace {

// The Single is c x 2^q. The Singles that read back as it are those
// between the halfway points to its neighbours, and every decimal there
// reads back as it. With 10^k just below the width of that interval, it
// holds one or two whole multiples of 10^k next to the value (s and s + 1
// below, in units of 10^k) and at most one multiple of 10^(k+1): that one
// when it is there, otherwise the nearer of s and s + 1 inside, is the
// shortest decimal. All that needs is the value and the two bounds in units
// of 10^k, with two bits after the point and whether any more are set.

// 10^e as g x 2^(e2 - 63), e2 = floor(log2 10^e), g the whole number just
// above 10^e x 2^(63 - e2), so 2^63 < g < 2^64: one more than the exact
// value where that is whole, so that g always errs high. Enough for every
// 10^-k a Single needs, k from -45 to 31; the exhaustive check holds that
// 64 bits of it are enough for every Single.
struct PowerOfTen {
    std::uint64_t significand;
    int binary_exponent;
};

constexpr int lowest_power = -31;
constexpr std::array<PowerOfTen, 77> powers_of_ten{{
    {0x81CEB32C4B43FCF5, -103},  // 10^-31
    {0xA2425FF75E14FC32, -100},  // 10^-30
    {0xCAD2F7F5359A3B3F, -97},  // 10^-29
    {0xFD87B5F28300CA0E, -94},  // 10^-28
    {0x9E74D1B791E07E49, -90},  // 10^-27
    {0xC612062576589DDB, -87},  // 10^-26
    {0xF79687AED3EEC552, -84},  // 10^-25
    {0x9ABE14CD44753B53, -80},  // 10^-24
    {0xC16D9A0095928A28, -77},  // 10^-23
    {0xF1C90080BAF72CB2, -74},  // 10^-22
    {0x971DA05074DA7BEF, -70},  // 10^-21
    {0xBCE5086492111AEB, -67},  // 10^-20
    {0xEC1E4A7DB69561A6, -64},  // 10^-19
    {0x9392EE8E921D5D08, -60},  // 10^-18
    {0xB877AA3236A4B44A, -57},  // 10^-17
    {0xE69594BEC44DE15C, -54},  // 10^-16
    {0x901D7CF73AB0ACDA, -50},  // 10^-15
    {0xB424DC35095CD810, -47},  // 10^-14
    {0xE12E13424BB40E14, -44},  // 10^-13
    {0x8CBCCC096F5088CC, -40},  // 10^-12
    {0xAFEBFF0BCB24AAFF, -37},  // 10^-11
    {0xDBE6FECEBDEDD5BF, -34},  // 10^-10
    {0x89705F4136B4A598, -30},  // 10^-9
    {0xABCC77118461CEFD, -27},  // 10^-8
    {0xD6BF94D5E57A42BD, -24},  // 10^-7
    {0x8637BD05AF6C69B6, -20},  // 10^-6
    {0xA7C5AC471B478424, -17},  // 10^-5
    {0xD1B71758E219652C, -14},  // 10^-4
    {0x83126E978D4FDF3C, -10},  // 10^-3
    {0xA3D70A3D70A3D70B, -7},  // 10^-2
    {0xCCCCCCCCCCCCCCCD, -4},  // 10^-1
    {0x8000000000000001, 0},  // 10^0
    {0xA000000000000001, 3},  // 10^1
    {0xC800000000000001, 6},  // 10^2
    {0xFA00000000000001, 9},  // 10^3
    {0x9C40000000000001, 13},  // 10^4
    {0xC350000000000001, 16},  // 10^5
    {0xF424000000000001, 19},  // 10^6
    {0x9896800000000001, 23},  // 10^7
    {0xBEBC200000000001, 26},  // 10^8
    {0xEE6B280000000001, 29},  // 10^9
    {0x9502F90000000001, 33},  // 10^10
    {0xBA43B74000000001, 36},  // 10^11
    {0xE8D4A51000000001, 39},  // 10^12
    {0x9184E72A00000001, 43},  // 10^13
    {0xB5E620F480000001, 46},  // 10^14
    {0xE35FA931A0000001, 49},  // 10^15
    {0x8E1BC9BF04000001, 53},  // 10^16
    {0xB1A2BC2EC5000001, 56},  // 10^17
    {0xDE0B6B3A76400001, 59},  // 10^18
    {0x8AC7230489E80001, 63},  // 10^19
    {0xAD78EBC5AC620001, 66},  // 10^20
    {0xD8D726B7177A8001, 69},  // 10^21
    {0x878678326EAC9001, 73},  // 10^22
    {0xA968163F0A57B401, 76},  // 10^23
    {0xD3C21BCECCEDA101, 79},  // 10^24
    {0x84595161401484A1, 83},  // 10^25
    {0xA56FA5B99019A5C9, 86},  // 10^26
    {0xCECB8F27F4200F3B, 89},  // 10^27
    {0x813F3978F8940985, 93},  // 10^28
    {0xA18F07D736B90BE6, 96},  // 10^29
    {0xC9F2C9CD04674EDF, 99},  // 10^30
    {0xFC6F7C4045812297, 102},  // 10^31
    {0x9DC5ADA82B70B59E, 106},  // 10^32
    {0xC5371912364CE306, 109},  // 10^33
    {0xF684DF56C3E01BC7, 112},  // 10^34
    {0x9A130B963A6C115D, 116},  // 10^35
    {0xC097CE7BC90715B4, 119},  // 10^36
    {0xF0BDC21ABB48DB21, 122},  // 10^37
    {0x96769950B50D88F5, 126},  // 10^38
    {0xBC143FA4E250EB32, 129},  // 10^39
    {0xEB194F8E1AE525FE, 132},  // 10^40
    {0x92EFD1B8D0CF37BF, 136},  // 10^41
    {0xB7ABC627050305AE, 139},  // 10^42
    {0xE596B7B0C643C71A, 142},  // 10^43
    {0x8F7E32CE7BEA5C70, 146},  // 10^44
    {0xB35DBF821AE4F38C, 149},  // 10^45
}};

const PowerOfTen& power_of_ten(int power) { return powers_of_ten[static_cast<std::size_t>(power - lowest_power)]; }

// floor(log10 2^q), and floor(log10 (3/4 x 2^q)), for every q a Single has
// (78913 / 2^18 is log10 2, and 32752 / 2^18 log10 4/3, closely enough
// there); a right shift of a negative number rounds down.
int floor_log10_pow2(int q) { return (q * 78913) >> 18; }
int floor_log10_three_quarters_pow2(int q) { return (q * 78913 - 32752) >> 18; }

// x x g / 2^64 rounded down to a whole number with 32 bits after its
// point; of that the whole part, made odd where the 32 bits are not all
// zero. Rounded to odd that way it compares with every even number as the
// exact value does.
std::uint32_t round_to_odd(std::uint64_t g, std::uint64_t x) {
    __extension__ using Wide = unsigned __int128;
    constexpr int low_bits = std::numeric_limits<std::uint64_t>::digits;
    const auto high = static_cast<std::uint64_t>((Wide{g} * x) >> low_bits);
    const auto whole = static_cast<std::uint32_t>(high >> 32U);
    return whole | (static_cast<std::uint32_t>(high) != 0 ? 1U : 0U);
}

// A decimal of fewer digits than s and t ends in a zero there at least;
// more are rare but for short decimals.
ShortestDecimal without_trailing_zeros(std::uint32_t tens, int exponent) {
    std::uint32_t digits = tens / 10;
    ++exponent;
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    return {digits, exponent};
}

}  // namespace

ShortestDecimal shortest_decimal(float magnitude) {
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t field = bits >> 23U;
    const std::uint32_t fraction = bits & 0x7FFFFFU;
    const std::uint32_t c = field == 0 ? fraction : fraction | 0x800000U;
    const int q = field == 0 ? -149 : static_cast<int>(field) - 150;
    // The value and its bounds in quarters of 2^q. Below a power of two the
    // neighbour is half as far, except where the Singles below the normal
    // range take the same step.
    const std::uint64_t centre = std::uint64_t{c} << 2U;
    const std::uint64_t upper = centre + 2;
    const bool nearer_below = fraction == 0 && field > 1;
    const std::uint64_t lower = nearer_below ? centre - 1 : centre - 2;
    const int k = nearer_below ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    // x 10^-k and 2^2 (the quarters), kept as 32 bits after the point: the
    // shift is 33 to 36 and leaves the product below 2^62.
    const PowerOfTen& scale = power_of_ten(-k);
    const auto shift = static_cast<unsigned>(q + scale.binary_exponent + 33);
    const std::uint32_t value = round_to_odd(scale.significand, centre << shift);
    const std::uint32_t low = round_to_odd(scale.significand, lower << shift);
    const std::uint32_t high = round_to_odd(scale.significand, upper << shift);
    // A bound reads back as the Single only when c is even.
    const std::uint32_t beyond = c % 2;
    auto above_low = [&](std::uint32_t units) { return low + beyond <= 4 * units; };
    auto below_high = [&](std::uint32_t units) { return 4 * units + beyond <= high; };

    const std::uint32_t s = value >> 2U;
    const std::uint32_t tens_below = s / 10 * 10;
    const std::uint32_t tens_above = tens_below + 10;
    const bool tens_below_in = above_low(tens_below);
    if (tens_below_in != below_high(tens_above)) {
        return without_trailing_zeros(tens_below_in ? tens_below : tens_above, k);
    }
    const std::uint32_t t = s + 1;
    const bool s_in = above_low(s);
    if (s_in != below_high(t)) {
        return {s_in ? s : t, k};
    }
    // Both inside: the nearer, at a tie the even one. Neither ends in a zero
    // here, as that one would have been the shorter decimal.
    const std::uint32_t middle = 4 * s + 2;
    const bool take_s = value < middle || (value == middle && s % 2 == 0);
    return {take_s ? s : t, k};
}

}  // namespace numbers
