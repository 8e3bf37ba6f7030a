#include "app/form/calculation_form.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/calculations.h"
#include "console/fatal_errors.h"
#include "console/locale_text.h"
#include "numbers/number_display.h"
#include "numbers/numeric.h"

namespace app {

namespace {

using namespace std::string_view_literals;

// How a quantity is named in a JSON object, and its base unit there.
struct JsonQuantity {
    std::string_view key;
    std::string_view unit;
};

JsonQuantity json_quantity(Quantity quantity) {
    const QuantityUnit& unit = unit_of(quantity);
    return {unit.name, unit.ascii_symbol};
}

constexpr int refused_status = 1;

// Standard input is read in blocks this large, and what is collected for
// standard output is written once it is this large, or before each read,
// so that a reader waiting for an answer gets it.
constexpr std::size_t input_block_size = std::size_t{1024} * 1024;
constexpr std::size_t output_block_size = std::size_t{256} * 1024;
// A longer line is refused whole, so that no line is held without limit.
constexpr std::size_t longest_line = 4096;

// Most bytes are above the blank, which one comparison settles.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t'); }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// A value as typed, in quotes; control codes are shown as '?', so that
// none reaches a terminal.
std::string quoted(std::string_view text) {
    std::string result = "'";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        result.push_back(code < 0x20 || code == 0x7F ? '?' : c);
    }
    result += '\'';
    return result;
}

std::string value_refusal(const ValueReading& reading, std::string_view text, Quantity quantity) {
    const QuantityName name = quantity_name(quantity);
    switch (reading.verdict) {
        case ValueVerdict::accepted:
        case ValueVerdict::not_the_quantity:
            break;
        case ValueVerdict::too_long:
            return "a value of more than " + std::to_string(longest_value) + " characters";
        case ValueVerdict::not_positive:
            return quoted(text) + " must be a positive value";
        case ValueVerdict::too_large:
            return quoted(text) + ": Overflow";
        case ValueVerdict::too_small:
            return quoted(text) + " is below the single-precision range";
    }
    return quoted(text) + " is not " + std::string(name.with_article) + " (" + std::string(name.unit) + ")";
}

// The shortest decimal that reads back as the same Single, or Double.
template <typename Number>
void append_shortest(std::string& out, Number value) {
    std::array<char, 32> text{};
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

void append_json_string(std::string& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20) {
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_json_number(std::string& out, std::string_view key, numbers::Single value) {
    append_json_string(out, key);
    out += ':';
    append_shortest(out, value);
}

// A line begun in one block of standard input and ended in a later one;
// past the longest line only that it is too long is kept.
struct PartialLine {
    std::string text;
    bool too_long = false;

    bool empty() const { return text.empty() && !too_long; }
    void add(std::string_view piece) {
        too_long = too_long || text.size() + piece.size() > longest_line;
        if (too_long) {
            text.clear();
        } else {
            text += piece;
        }
    }
};

// Whether a line ends at `at`: at the end of the text, at a line feed, or
// at a carriage return directly before either, which belongs to the line end.
bool line_ends_at(const char* at, const char* end) {
    return at == end || *at == '\n' || (*at == '\r' && (at + 1 == end || at[1] == '\n'));
}

// A value ends at a blank, a tab or the line end; every other byte, a
// control code too, belongs to it.
const char* value_end(const char* at, const char* end) {
    for (;;) {
        while (at != end && static_cast<unsigned char>(*at) > ' ') {
            ++at;
        }
        if (at == end || is_blank(*at) || line_ends_at(at, end)) {
            return at;
        }
        ++at;
    }
}

// A line's values, separated by blanks or tabs: the first two and how many
// there are, and where its line feed is (the end of the text when it has
// none). The values and the line end are found in one pass over the line.
struct LineValues {
    std::array<std::string_view, 2> first;
    std::size_t count = 0;
    const char* line_feed = nullptr;
};

LineValues read_line_values(const char* at, const char* end) {
    std::array<std::string_view, 2> first;
    std::size_t count = 0;
    for (;;) {
        while (at != end && is_blank(*at)) {
            ++at;
        }
        if (line_ends_at(at, end)) {
            break;
        }
        const char* const start = at;
        at = value_end(at, end);
        if (count < first.size()) {
            first[count] = {start, static_cast<std::size_t>(at - start)};
        }
        ++count;
    }
    const char* const line_feed = at == end || *at == '\n' ? at : at + 1;  // past a carriage return
    return {first, count, line_feed};
}

// One run of the form: the output collected and written in blocks, the
// refusals written at once, after the output before them.
class FormRun {
public:
    FormRun(Streams& streams, const FormRequest& request, bool utf8)
        : streams_(streams), request_(request), calculation_(*request.calculation), utf8_(utf8) {}

    int from_arguments(std::string_view value, std::string_view frequency) {
        calculate(value, frequency);
        hand_on_output();
        return status();
    }

    int from_standard_input();

private:
    int status() const {
        if (failure_) {
            return *failure_;
        }
        return refused_any_ ? refused_status : 0;
    }

    // False once standard output has failed; the run then ends.
    bool hand_on_output() {
        if (failure_ || output_.empty()) {
            return !failure_;
        }
        if (const int error = streams_.write_output(output_)) {
            failure_ = failed_output_status(streams_, error);
            return false;
        }
        output_.clear();
        return true;
    }

    // After each line: a full block of output is handed on; false once
    // output has failed.
    bool output_goes_on() { return !failure_ && (output_.size() < output_block_size || hand_on_output()); }

    void refuse(std::string_view complaint) {
        refused_any_ = true;
        if (!hand_on_output()) {
            return;
        }
        std::string message = "velmorax: ";
        message += request_.typed_name;
        message += ": ";
        if (line_number_ > 0) {
            message += "line " + std::to_string(line_number_) + ": ";
        }
        message += complaint;
        message += '\n';
        streams_.write_errors(message);
    }

    void calculate(std::string_view value_text, std::string_view frequency_text);
    void calculate_exactly(numbers::Single value, numbers::Single second);
    void append_result(numbers::Single value, numbers::Single second, double result);
    void append_result_number(std::string& out, double result) const;
    void append_shown_text(std::string& out, double result);
    void append_shown(std::string& out, numbers::Single result);
    void take_line(std::string_view line);
    void take_values(const LineValues& values, std::size_t line_length);
    void refuse_value_count(std::size_t count);
    void take_too_long_line();
    bool take_block(std::string_view text, PartialLine& partial);
    void take_partial(PartialLine& partial);

    Streams& streams_;
    const FormRequest& request_;
    const Calculation& calculation_;
    bool utf8_;
    std::string output_;
    std::string_view unit_;           // the unit text of the last result shown
    std::string unit_for_locale_;     // and its form for the locale, after a blank
    std::string shown_in_json_;       // the same for the locale, before it is escaped
    std::size_t line_number_ = 0;     // 0 while the values come from the arguments
    bool refused_any_ = false;
    std::optional<int> failure_;      // the exit status once output has failed
};

void FormRun::calculate(std::string_view value_text, std::string_view frequency_text) {
    const ValueReading value = read_value(value_text, calculation_.value_quantity);
    if (value.verdict != ValueVerdict::accepted) {
        refuse(value_refusal(value, value_text, calculation_.value_quantity));
        return;
    }
    const ValueReading frequency = read_value(frequency_text, calculation_.second_quantity);
    if (frequency.verdict != ValueVerdict::accepted) {
        refuse(value_refusal(frequency, frequency_text, calculation_.second_quantity));
        return;
    }
    if (request_.exact) {
        calculate_exactly(value.value, frequency.value);
        return;
    }
    numbers::Single result = 0;
    try {
        result = numbers::to_single(calculation_.formula(value.value, frequency.value));
    } catch (const console::RunTimeError& error) {
        refuse(console::error_message(error.number));
        return;
    }
    if (result == 0) {
        refuse("the result is below the single-precision range");
        return;
    }
    append_result(value.value, frequency.value, result);
}

// What the screen writes after its result label, trimmed: the number's
// text (plain ASCII), the blank print_number puts after it, and the unit
// text, whose form for the locale is kept from the last result that had it.
void FormRun::append_shown(std::string& out, numbers::Single result) {
    const ShownResult shown = shown_result(calculation_.result_rows, result);
    if (shown.unit.data() != unit_.data() || shown.unit.size() != unit_.size()) {
        unit_ = shown.unit;
        const std::string_view unit = trimmed(shown.unit);
        unit_for_locale_.assign(unit.empty() ? 0 : 1, ' ');
        console::append_for_locale(unit_for_locale_, unit, utf8_);
    }
    out += trimmed(numbers::number_chars(shown.value).view());
    out += unit_for_locale_;
}

// Never beyond the range of a Double from two Singles; checked all the same.
void FormRun::calculate_exactly(numbers::Single value, numbers::Single second) {
    const double result = calculation_.exact_formula(value, second);
    if (!std::isfinite(result) || result == 0) {
        refuse(console::error_message(console::overflow));
        return;
    }
    append_result(value, second, result);
}

// The result is a Single's value, or a Double's with --exact.
void FormRun::append_result_number(std::string& out, double result) const {
    if (request_.exact) {
        append_shortest(out, result);
    } else {
        append_shortest(out, static_cast<numbers::Single>(result));
    }
}

// The screen's text, or the engineering notation with --si and --exact and
// for a calculation that no screen shows.
void FormRun::append_shown_text(std::string& out, double result) {
    if (request_.si || request_.exact || calculation_.result_rows.empty()) {
        append_si_text(out, result, calculation_.result_quantity, request_.digits, utf8_);
    } else {
        append_shown(out, static_cast<numbers::Single>(result));
    }
}

void FormRun::append_result(numbers::Single value, numbers::Single second, double result) {
    switch (request_.style) {
        case OutputStyle::shown:
            append_shown_text(output_, result);
            break;
        case OutputStyle::value:
            append_result_number(output_, result);
            break;
        case OutputStyle::json: {
            output_ += "{\"calculation\":";
            append_json_string(output_, calculation_.name);
            output_ += ',';
            append_json_number(output_, json_quantity(calculation_.value_quantity).key, value);
            output_ += ',';
            append_json_number(output_, json_quantity(calculation_.second_quantity).key, second);
            output_ += ",\"result\":";
            append_result_number(output_, result);
            output_ += ",\"unit\":";
            append_json_string(output_, json_quantity(calculation_.result_quantity).unit);
            output_ += ",\"shown\":";
            shown_in_json_.clear();
            append_shown_text(shown_in_json_, result);
            append_json_string(output_, shown_in_json_);
            output_ += '}';
            break;
        }
    }
    output_ += '\n';
}

void FormRun::take_too_long_line() {
    ++line_number_;
    refuse("longer than " + std::to_string(longest_line) + " characters");
}

// A line begun in an earlier block, ended in this one or at the end of
// the input.
void FormRun::take_line(std::string_view line) {
    take_values(read_line_values(line.data(), line.data() + line.size()), line.size());
}

// One pair; a line of blanks is passed over.
void FormRun::take_values(const LineValues& values, std::size_t line_length) {
    if (line_length > longest_line) {
        take_too_long_line();
        return;
    }
    ++line_number_;
    if (values.count == values.first.size()) {
        calculate(values.first[0], values.first[1]);
    } else if (values.count != 0) {
        refuse_value_count(values.count);
    }
}

void FormRun::refuse_value_count(std::size_t count) {
    refuse("expected " + std::string(quantity_name(calculation_.value_quantity).with_article) + " and " +
           std::string(quantity_name(calculation_.second_quantity).with_article) + ", found " + std::to_string(count) + (count == 1 ? " value" : " values"));
}

// The complete lines of one block; false once output has failed.
bool FormRun::take_block(std::string_view text, PartialLine& partial) {
    const char* at = text.data();
    const char* const end = at + text.size();
    if (!partial.empty()) {
        const auto* const line_feed = static_cast<const char*>(std::memchr(at, '\n', text.size()));
        partial.add({at, static_cast<std::size_t>((line_feed != nullptr ? line_feed : end) - at)});
        if (line_feed == nullptr) {
            return true;
        }
        take_partial(partial);
        at = line_feed + 1;
        if (!output_goes_on()) {
            return false;
        }
    }
    while (at != end) {
        const LineValues values = read_line_values(at, end);
        if (values.line_feed == end) {
            partial.add({at, static_cast<std::size_t>(end - at)});
            return true;
        }
        take_values(values, static_cast<std::size_t>(values.line_feed - at));
        at = values.line_feed + 1;
        if (!output_goes_on()) {
            return false;
        }
    }
    return true;
}

void FormRun::take_partial(PartialLine& partial) {
    if (partial.too_long) {
        take_too_long_line();
    } else {
        take_line(partial.text);
    }
    partial.text.clear();
    partial.too_long = false;
}

int FormRun::from_standard_input() {
    const auto block = std::make_unique_for_overwrite<char[]>(input_block_size);
    PartialLine partial;
    for (;;) {
        if (!hand_on_output()) {
            return status();
        }
        std::size_t count = 0;
        if (const int error = streams_.read_input(block.get(), input_block_size, count)) {
            return failed_input_status(streams_, error);
        }
        if (count == 0) {
            break;
        }
        if (!take_block({block.get(), count}, partial)) {
            return status();
        }
    }
    if (!partial.empty()) {
        take_partial(partial);
    }
    hand_on_output();
    return status();
}

}  // namespace

int run_form(Streams& streams, const FormRequest& request, bool utf8) {
    constexpr int failure_status = 255;
    try {
        FormRun run(streams, request, utf8);
        if (request.values) {
            return run.from_arguments((*request.values)[0], (*request.values)[1]);
        }
        return run.from_standard_input();
    } catch (const std::bad_alloc&) {
        streams.write_errors("velmorax: out of memory\n");
        return failure_status;
    }
}

}  // namespace app
