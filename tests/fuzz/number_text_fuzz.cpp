// The screens' text on arbitrary bit patterns of a Single: the
// text has the one number form, picks its notation by the place of its
// digits, and reads back through text_to_number to within half a unit of
// its last digit plus one unit of the sixteenth.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "numbers/run_time_error.h"
#include "support/number_text.h"
#include "numbers/numeric.h"
#include "numbers/text_to_number.h"
#include "fuzz_support.h"

// Takes four input bytes as a float, has number_text format it and tests the result as text and as
// a number. The entry point hands the value to check, which first tests length and sign column,
// then has parse_form reduce the rest to digits and a point position. From those, check judges
// trimming and notation, and works out how far the value text_to_number reads back may lie from
// the original. A broken rule aborts through fuzzing::require, so later steps can rely on earlier
// ones. The floating-point environment is set once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

struct Precision {
    int digits;            // P
    char letter;           // E or D
    std::size_t longest;   // longest whole text
};

// 13 is the sign column, a point, seven digits and a four-character exponent, as in -1.234567E+10.
constexpr Precision single_precision{7, 'E', 13};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal form read off a text: digits d1..dn and the point position e
// (magnitude 0.d1..dn x 10^e).
struct DecimalForm {
    // Without sign or point: 12.5 gives digits 125 and e 2.
    std::string digits;
    int e = 0;
    bool scientific = false;
};

// Takes the text after its sign column. Trailing zeros in a scientific mantissa pass here and are
// caught by check.
DecimalForm parse_form(const std::string& body, const Precision& precision) {
    DecimalForm form;
    const std::size_t letter = body.find(precision.letter);
    if (letter != std::string::npos) {
        form.scientific = true;
        const std::string mantissa = body.substr(0, letter);
        const std::string exponent = body.substr(letter + 1);
        fuzzing::require(!mantissa.empty() && is_digit(mantissa[0]) && mantissa[0] != '0',
                         "scientific mantissa does not start with a non-zero digit");
        fuzzing::require(mantissa.size() == 1 || (mantissa[1] == '.' && mantissa.size() > 2),
                         "scientific mantissa is not d or d.ddd");
        form.digits.push_back(mantissa[0]);
        for (std::size_t i = 2; i < mantissa.size(); ++i) {
            fuzzing::require(is_digit(mantissa[i]), "scientific mantissa holds a non-digit");
            form.digits.push_back(mantissa[i]);
        }
        fuzzing::require(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-'),
                         "exponent without its sign or two digits");
        int magnitude = 0;
        for (std::size_t i = 1; i < exponent.size(); ++i) {
            fuzzing::require(is_digit(exponent[i]), "exponent holds a non-digit");
            magnitude = magnitude * 10 + (exponent[i] - '0');
        }
        // Two digits are the minimum, so E+05 passes and E+005 does not.
        fuzzing::require(exponent.size() == 3 || (exponent.size() == 4 && magnitude >= 100),
                         "exponent has a needless third digit or more than three");
        // The mantissa has its point after the first digit, e counts from before it: 1.5E+10 is
        // 0.15 x 10^11, so e is 11.
        form.e = (exponent[0] == '-' ? -magnitude : magnitude) + 1;
        return form;
    }
    const std::size_t point = body.find('.');
    const std::string whole = body.substr(0, point);
    // Without a point, npos + 1 would wrap to 0 and copy the whole body, hence the test.
    const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    for (char c : whole + fraction) {
        fuzzing::require(is_digit(c), "fixed notation holds a character other than digits and one point");
    }
    if (point != std::string::npos) {
        fuzzing::require(!fraction.empty(), "a point with no digit after it");
        fuzzing::require(fraction.back() != '0', "a trailing zero after the point");
        fuzzing::require(whole.empty() || whole[0] != '0', "a zero before the point");
    }
    // Must come before the leading-zero check, which would reject a lone 0.
    if (whole == "0" && point == std::string::npos) {
        form.digits = "0";
        form.e = 1;
        return form;
    }
    fuzzing::require(whole.empty() || whole[0] != '0', "a leading zero");
    if (!whole.empty()) {
        form.e = static_cast<int>(whole.size());
        form.digits = whole + fraction;
    } else {
        const std::size_t first = fraction.find_first_not_of('0');
        fuzzing::require(first != std::string::npos, "a fraction of zeros only");
        // Each zero after the point lowers e by one: .05 gives digits 5 and e -1.
        form.e = -static_cast<int>(first);
        form.digits = fraction.substr(first);
    }
    // Zeros that only fill up to the point are not significant digits.
    while (form.digits.size() > 1 && form.digits.back() == '0' && point == std::string::npos) {
        // e keeps its value, so 1200 becomes digits 12 with e still 4.
        form.digits.pop_back();
    }
    return form;
}

long double shown_magnitude(const DecimalForm& form) {
    long double mantissa = 0;
    for (char c : form.digits) {
        mantissa = mantissa * 10 + (c - '0');
    }
    return mantissa * std::pow(10.0L, form.e - static_cast<int>(form.digits.size()));
}

void check(float value, const Precision& precision) {
    if (!std::isfinite(value)) {
        return;  // never reaches number_text
    }
    const std::string text = testing_support::number_text(value);
    // Comes first because text[0] and a non-empty body depend on it.
    fuzzing::require(text.size() >= 2 && text.size() <= precision.longest, "text length out of range");
    // Negative zero is not less than 0, so it must show a blank.
    fuzzing::require(text[0] == (value < 0 ? '-' : ' '), "wrong sign column");
    const DecimalForm form = parse_form(text.substr(1), precision);
    const int n = static_cast<int>(form.digits.size());
    fuzzing::require(n >= 1 && n <= precision.digits, "more significant digits than the precision");
    fuzzing::require(form.digits == "0" ? value == 0 : form.digits[0] != '0' && form.digits.back() != '0',
                     "digits not trimmed");
    if (value != 0) {
        // Fixed notation needs at most seven places on either side of the point: .0000001 has e -
        // n = -7 and fits, while .00000012 has -8 and must be scientific.
        const bool fixed_fits = form.e <= precision.digits && form.e - n >= -precision.digits;
        fuzzing::require(form.scientific != fixed_fits, "notation does not follow the digits' place");
    }

    double back = 0;
    try {
        back = numbers::text_to_number(text);
    } catch (const numbers::RunTimeError&) {
        fuzzing::require(false, "text_to_number refused a Single's text");
    }
    // Half a unit of the last digit shown, one unit of the sixteenth digit
    // (the first rounding), and the read-back's own rounding to a Double.
    const long double exact = value;
    // For 12.5, e - n is -1, so the unit is 0.1 and half of it 0.05.
    const long double unit_last = std::pow(10.0L, form.e - n);
    const long double unit_sixteenth = std::pow(10.0L, form.e - 16);
    // The gap to the neighbouring Double nearer zero stands for the read-back's rounding.
    const long double read_rounding =
        std::fabs(static_cast<long double>(std::nextafter(back, 0.0)) - static_cast<long double>(back));
    const long double allowed = (unit_last / 2 + unit_sixteenth) * (1 + 1e-12L) + read_rounding;
    // Zero is exempt here because the next check demands an exact 0.
    fuzzing::require(std::fabs(static_cast<long double>(back) - exact) <= allowed || value == 0,
                     "the text does not read back to its value");
    fuzzing::require(value != 0 || back == 0, "zero does not read back as zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof(std::uint32_t)) {
        std::uint32_t bits = 0;
        // Copied bytewise, as data need not be aligned for a 32-bit read.
        std::memcpy(&bits, data, sizeof bits);
        check(std::bit_cast<float>(bits), single_precision);
    }
    return 0;
}
