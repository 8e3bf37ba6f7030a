#pragma once
// An independent reckoning of the number text from the exact decimal
// expansion of a binary value, in GMP integers: the value m x 2^k is written
// out as all of its digits, rounded half up at digit 16, then at digit P by
// digit P+1 alone. Shared by the oracle test and the exhaustive check.

#include <gmp.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace number_oracle {

struct BinaryValue {
    bool negative = false;
    std::uint64_t significand = 0;  // 0 for zero
    int exponent = 0;               // value = significand x 2^exponent
};

inline BinaryValue binary_value(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    BinaryValue result;
    result.negative = (bits >> 31) != 0;
    result.significand = bits & 0x7FFFFF;
    result.exponent = -149;
    if (field != 0) {
        result.significand |= 0x800000;
        result.exponent = field - 150;
    }
    return result;
}

inline BinaryValue binary_value(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    BinaryValue result;
    result.negative = (bits >> 63) != 0;
    result.significand = bits & 0xFFFFFFFFFFFFFull;
    result.exponent = -1074;
    if (field != 0) {
        result.significand |= 0x10000000000000ull;
        result.exponent = field - 1075;
    }
    return result;
}

// What the oracle says: the text, and whether an exact tie at digit 16
// lets a second text (rounded the other way there) count as right too.
struct Expected {
    std::string text;
    std::string tie_text;
};

// The text of the negative counterpart of a positive non-zero value.
inline std::string negated(const std::string& text) {
    std::string result = text;
    result.front() = '-';
    return result;
}

class Oracle {
public:
    Oracle() {
        mpz_init(work_);
        for (std::size_t i = 0; i < power_count; ++i) {
            mpz_init(&powers_of_five_[i]);
            mpz_ui_pow_ui(&powers_of_five_[i], 5, i);
        }
    }
    ~Oracle() {
        for (std::size_t i = 0; i < power_count; ++i) {
            mpz_clear(&powers_of_five_[i]);
        }
        mpz_clear(work_);
    }
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;

    // precision 7 with letter E for a Single, 15 with D for a Double.
    Expected expected(const BinaryValue& value, int precision, char letter) {
        Expected result;
        if (value.significand == 0) {
            result.text = " 0";
            return result;
        }
        std::uint64_t m = value.significand;
        int k = value.exponent;
        while (k < 0 && (m & 1) == 0) {
            m >>= 1;
            ++k;
        }
        mpz_set_ui(work_, 0);
        mpz_import(work_, 1, 1, sizeof m, 0, 0, &m);
        int point_shift = 0;
        if (k >= 0) {
            mpz_mul_2exp(work_, work_, static_cast<mp_bitcnt_t>(k));
        } else {
            // m / 2^j = m x 5^j / 10^j
            mpz_mul(work_, work_, &powers_of_five_[static_cast<std::size_t>(-k)]);
            point_shift = k;
        }
        digits_.resize(mpz_sizeinbase(work_, 10) + 2);
        mpz_get_str(digits_.data(), 10, work_);
        std::string exact(digits_.data());
        const int point = static_cast<int>(exact.size()) + point_shift;
        while (exact.back() == '0') {
            exact.pop_back();
        }

        const bool tie = exact.size() == 17 && exact[16] == '5';
        result.text = layout(value.negative, round_twice(exact, point, precision, true), precision, letter);
        if (tie) {
            result.tie_text =
                layout(value.negative, round_twice(exact, point, precision, false), precision, letter);
        }
        return result;
    }

private:
    struct Digits {
        std::string digits;  // no trailing zeros, at least one digit
        int point = 0;       // value = 0.digits x 10^point
    };

    // Adds one unit at the last of the digits; true when it carried out.
    static bool increment(std::string& digits) {
        for (auto i = digits.size(); i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                return false;
            }
        }
        digits.front() = '1';
        return true;
    }

    static Digits round_twice(const std::string& exact, int point, int precision, bool tie_up) {
        std::string sixteen = exact.substr(0, 16);
        sixteen.resize(16, '0');
        if (exact.size() > 16 && exact[16] >= '5') {
            const bool is_tie = exact.size() == 17 && exact[16] == '5';
            if (tie_up || !is_tie) {
                point += increment(sixteen) ? 1 : 0;
            }
        }
        std::string kept = sixteen.substr(0, static_cast<std::size_t>(precision));
        if (sixteen[static_cast<std::size_t>(precision)] >= '5') {
            point += increment(kept) ? 1 : 0;
        }
        while (kept.size() > 1 && kept.back() == '0') {
            kept.pop_back();
        }
        return Digits{kept, point};
    }

    static std::string layout(bool negative, const Digits& d, int precision, char letter) {
        std::string text(1, negative ? '-' : ' ');
        const int n = static_cast<int>(d.digits.size());
        const int e = d.point;
        if (e <= precision && e - n >= -precision) {
            if (e <= 0) {
                text.push_back('.');
                text.append(static_cast<std::size_t>(-e), '0');
                text.append(d.digits);
            } else if (e < n) {
                text.append(d.digits, 0, static_cast<std::size_t>(e));
                text.push_back('.');
                text.append(d.digits, static_cast<std::size_t>(e));
            } else {
                text.append(d.digits);
                text.append(static_cast<std::size_t>(e - n), '0');
            }
            return text;
        }
        text.push_back(d.digits.front());
        if (n > 1) {
            text.push_back('.');
            text.append(d.digits, 1);
        }
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "%c%c%02d", letter, e - 1 < 0 ? '-' : '+',
                      e - 1 < 0 ? 1 - e : e - 1);
        return text + exponent;
    }

    static constexpr std::size_t power_count = 1075;
    mpz_t work_;
    std::unique_ptr<__mpz_struct[]> powers_of_five_ = std::make_unique<__mpz_struct[]>(power_count);
    std::vector<char> digits_;
};

}  // namespace number_oracle
