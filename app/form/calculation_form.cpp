#include "app/form/calculation_form.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/calculations.h"
#include "console/run_time_errors.h"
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
// so that a reader waiting for an answer gets it. Writes of a mebibyte
// cost the kernel less a byte than of a quarter of one (about 3% of a run
// of --json into a file).
constexpr std::size_t input_block_size = std::size_t{1024} * 1024;
constexpr std::size_t output_block_size = std::size_t{1024} * 1024;
// A longer line is refused whole, so that no line is held without limit.
constexpr std::size_t longest_line = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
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
    return quoted(text) + " is not " + std::string(name.with_article) + " (" + std::string(name.unit) + ")" +
           value_hint(text, quantity);
}

// Where the output is collected before it is handed on. Besides being
// appended to, it is written in place: room() gives its end with space for
// at least `count` bytes after it, and keep() moves the end to where what
// was written there ends. Its bytes are zeroed only as it grows, never
// again once it is cleared.
class OutputBuffer {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {chars_.data(), size_}; }
    void clear() { size_ = 0; }

    char* room(std::size_t count) {
        if (chars_.size() - size_ < count) {
            grow(count);
        }
        return chars_.data() + size_;
    }
    void keep(const char* end) { size_ = static_cast<std::size_t>(end - chars_.data()); }

    OutputBuffer& operator+=(std::string_view text) {
        if (!text.empty()) {
            std::memcpy(room(text.size()), text.data(), text.size());
            size_ += text.size();
        }
        return *this;
    }
    OutputBuffer& operator+=(char c) {
        *room(1) = c;
        ++size_;
        return *this;
    }

private:
    // Out of line, so that the usual call saves no registers for it.
    [[gnu::noinline]] void grow(std::size_t count) {
        constexpr std::size_t least_growth = 4096;
        chars_.resize(std::max({2 * chars_.size(), size_ + count, least_growth}));
    }

    std::string chars_;  // all of it room, the first size_ bytes the output
    std::size_t size_ = 0;
};

void append_shortest(OutputBuffer& out, numbers::Single value) {
    out.keep(numbers::put_shortest_chars(out.room(numbers::text_room), value));
}

// The same for a Double, with --exact: %g-style, as for a Single.
void append_shortest(OutputBuffer& out, double value) {
    std::array<char, 32> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    out += std::string_view(text.data(), written.ptr);
}

bool is_plain_json(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code < 0x80 && c != '"' && c != '\\';
}

std::size_t plain_json_run(std::string_view text) {
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_plain_json) - text.begin());
}

// Escaped where JSON needs it; a byte that is not part of a well-formed
// UTF-8 character becomes U+FFFD, so that the text is UTF-8 whatever was
// typed. Into a string or the output.
template <typename Text>
void append_json_string(Text& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    out += '"';
    while (!text.empty()) {
        // A run that needs no escaping goes on whole.
        const std::size_t plain = plain_json_run(text);
        if (plain != 0) {
            out += text.substr(0, plain);
            text.remove_prefix(plain);
            continue;
        }
        const char c = text[0];
        const auto code = static_cast<unsigned char>(c);
        std::size_t length = 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20) {
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
        } else if (code < 0x80) {
            out += c;
        } else if (const std::size_t character = utf8_length(text); character != 0) {
            length = character;
            out += text.substr(0, length);
        } else {
            out += replacement;
        }
        text.remove_prefix(length);
    }
    out += '"';
}

// A value's Single as --json writes it, in place (see numbers::text_room):
// from its digits where the Single is the one the decimal reads back as,
// since they are then its shortest text and cost less than the search.
char* put_value_chars(char* out, const ValueReading& value) {
    constexpr std::uint64_t short_limit = 1'000'000;
    std::uint64_t digits = value.digits;
    int power = value.power;
    while (digits != 0 && digits % 10 == 0) {
        digits /= 10;
        ++power;
    }
    if (digits != 0 && digits < short_limit && value.value == static_cast<numbers::Single>(value.decimal)) {
        if (char* const end = numbers::put_decimal_shortest_chars(out, static_cast<std::uint32_t>(digits), power)) {
            return end;
        }
    }
    return numbers::put_shortest_chars(out, value.value);
}

// A constant piece of --json's line, kept with room after it so that it
// goes on in one block of fixed size: a copy of a size known only at run
// time is a call of memcpy, of a fixed one a few moves. Not held when
// longer than the room.
struct LinePiece {
    static constexpr std::size_t room = 64;
    std::array<char, room> chars{};
    std::size_t length = 0;
    bool held = false;

    void assign(std::string_view text) {
        held = text.size() <= room;
        length = held ? text.size() : 0;
        std::memcpy(chars.data(), text.data(), length);
    }
};

// A piece put in place as one block of its room: its end is at most room
// bytes on, and LinePiece::room stored from there.
char* put(char* out, const LinePiece& piece) {
    std::memcpy(out, piece.chars.data(), LinePiece::room);
    return out + piece.length;
}

// A value as read: the Single, or with --exact the Double of its decimal.
void append_value_number(OutputBuffer& out, const ValueReading& value, bool exact) {
    if (exact) {
        append_shortest(out, value.decimal);
        return;
    }
    out.keep(put_value_chars(out.room(numbers::text_room), value));
}

// The texts that follow a number shown with a unit text of the result rows,
// made once for each such text.
struct ShownUnit {
    std::string_view unit;       // as the rows give it
    std::string for_locale;      // after a blank
    std::string and_line_end;    // for_locale and a line feed
    LinePiece line_end_piece;    // the same as a piece
    LinePiece json_after_shown;  // for_locale escaped, a quote, } and a line feed
};

// A line begun in one block of standard input and ended in a later one.
struct PartialLine {
    std::string text;  // its first longest_line characters at most
    std::size_t length = 0;

    bool empty() const { return length == 0; }
    void add(std::string_view piece) {
        text.append(piece.substr(0, longest_line - std::min(text.size(), longest_line)));
        length += piece.size();
    }
    void clear() {
        text.clear();
        length = 0;
    }
};

// A value ends at a blank, a tab or a line end; every other byte, a
// control code too, belongs to it.
const char* value_end(const char* at, const char* end) {
    for (;;) {
        // Eight bytes at a time to the first at or below a blank: a byte
        // below 0x21 borrows in the subtraction, and a byte from 0x80 is
        // masked out. A borrow marks only bytes after the first, never
        // before it; the first byte is the lowest only in little-endian.
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        constexpr unsigned bits_per_byte = 8;
        while (std::endian::native == std::endian::little && end - at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, sizeof word);
            const std::uint64_t low = (word - ones * 0x21) & ~word & highs;
            if (low != 0) {
                at += static_cast<unsigned>(std::countr_zero(low)) / bits_per_byte;
                break;
            }
            at += 8;
        }
        while (at != end && static_cast<unsigned char>(*at) > ' ') {
            ++at;
        }
        if (at == end || is_blank(*at) || is_line_end(*at)) {
            return at;
        }
        ++at;
    }
}

const char* line_end(const char* at, const char* end) { return std::find_if(at, end, is_line_end); }

// A line's values, separated by blanks or tabs, up to a line end or a
// comment: the first four and how many there are, and where the line ends
// (at its carriage return or line feed, or at the end of the text). The
// values and the line end are found in one pass over the line.
struct LineValues {
    std::array<std::string_view, 4> first;
    std::size_t count = 0;
    const char* end = nullptr;
};

LineValues read_line_values(const char* at, const char* end) {
    LineValues values;
    for (;;) {
        while (at != end && is_blank(*at)) {
            ++at;
        }
        if (at == end || is_line_end(*at)) {
            break;
        }
        if (*at == '#') {
            at = line_end(at, end);
            break;
        }
        const char* const start = at;
        at = value_end(at, end);
        if (values.count < values.first.size()) {
            values.first[values.count] = {start, static_cast<std::size_t>(at - start)};
        }
        ++values.count;
    }
    values.end = at;
    return values;
}

// 100 pF as two values: the second is the first's prefix or unit, which no
// number makes a value of the second's quantity.
std::string split_value_hint(const Calculation& calculation, std::string_view value, std::string_view second) {
    std::string with_a_number = "1";
    with_a_number += second;
    if (second.empty() || may_begin_number(second[0]) ||
        read_value(with_a_number, calculation.second_quantity).verdict == ValueVerdict::accepted) {
        return {};
    }
    std::string joined(value);
    joined += second;
    if (read_value(joined, calculation.value_quantity).verdict != ValueVerdict::accepted) {
        return {};
    }
    return "; write it without the blank, '" + joined + "', and " +
           std::string(unit_of(calculation.second_quantity).with_article) + " after it";
}

// One run of the form: the output collected and written in blocks, the
// refusals written at once, after the output before them.
class FormRun {
public:
    FormRun(Streams& streams, const FormRequest& request, bool utf8)
        : streams_(streams),
          request_(request),
          calculation_(*request.calculation),
          utf8_(utf8 || request.style == OutputStyle::json) {
        if (request.style == OutputStyle::json) {
            set_json_parts();
        }
    }

    int from_arguments(std::string_view value, std::string_view second) {
        if (!calculate(value, second)) {
            refuse(complaint_);
        }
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
        if (const platform::SystemError error = streams_.write_output(output_.view())) {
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

    void set_json_parts();
    bool calculate(std::string_view value_text, std::string_view second_text);
    bool calculate_exactly(const ValueReading& value, const ValueReading& second);
    void append_result(const ValueReading& value, const ValueReading& second, double result);
    void append_result_number(OutputBuffer& out, double result) const;
    void append_shown_text(std::string& out, double result);
    void append_shown_line(numbers::Single result);
    // The usual case, the last result's unit, inline: the search and the
    // making out of line, so that the usual call saves no registers for them.
    const ShownUnit& take_shown_unit(std::string_view shown_unit) {
        if (shown_unit_ != nullptr && shown_unit.data() == shown_unit_->unit.data() &&
            shown_unit.size() == shown_unit_->unit.size()) {
            return *shown_unit_;
        }
        return find_shown_unit(shown_unit);
    }
    [[gnu::noinline]] const ShownUnit& find_shown_unit(std::string_view shown_unit);
    // The screen's own text of the result, not the engineering notation.
    // The decimals typed are read for --exact, and echoed by --json.
    DecimalNeed decimal_need() const {
        return request_.exact || request_.style == OutputStyle::json ? DecimalNeed::needed : DecimalNeed::not_needed;
    }
    bool shows_screen_text() const { return !request_.si && !request_.exact && !calculation_.result_rows.empty(); }
    bool append_json_at_once(const ValueReading& value, const ValueReading& second, numbers::Single result);
    void refuse_line(std::string_view line, std::string_view complaint);
    void take_line(std::string_view line, const LineValues& values, std::size_t length);
    void take_partial(PartialLine& partial);
    bool take_block(std::string_view text, PartialLine& partial);
    const char* past_line_end(const char* at, const char* end);
    std::string value_count_complaint(const LineValues& values) const;

    Streams& streams_;
    const FormRequest& request_;
    const Calculation& calculation_;
    bool utf8_;
    OutputBuffer output_;
    std::vector<ShownUnit> shown_units_;    // each unit text met so far
    const ShownUnit* shown_unit_ = nullptr;  // the last result's
    std::string shown_text_;          // the shown text, before it is escaped or appended
    // What every --json object of the run says around its numbers, escaped
    // once for the run rather than on every line.
    std::string json_before_value_;   // {"calculation":"...","capacitance":
    std::string json_before_second_;  // ,"frequency":
    std::string json_before_shown_;   // ,"unit":"ohm","shown":
    // The same for the usual line, put together at once.
    LinePiece json_before_value_piece_;
    LinePiece json_before_second_piece_;
    LinePiece json_before_result_;
    LinePiece json_before_shown_piece_;  // and the shown text's quote
    std::string complaint_;           // why calculate refused
    std::size_t line_number_ = 0;     // 0 while the values come from the arguments
    bool line_feed_may_follow_ = false;  // the last block ended in a carriage return
    bool refused_any_ = false;
    std::optional<int> failure_;      // the exit status once output has failed
};

// False, and complaint_ set, when one of the two values or the result is
// refused.
bool FormRun::calculate(std::string_view value_text, std::string_view second_text) {
    const DecimalNeed need = decimal_need();
    const ValueReading value = read_value(value_text, calculation_.value_quantity, calculation_.value_scaling, need);
    if (value.verdict != ValueVerdict::accepted) {
        complaint_ = value_refusal(value, value_text, calculation_.value_quantity);
        return false;
    }
    const ValueReading second = read_value(second_text, calculation_.second_quantity, PrefixScaling::decimal, need);
    if (second.verdict != ValueVerdict::accepted) {
        complaint_ = value_refusal(second, second_text, calculation_.second_quantity);
        if (second.verdict == ValueVerdict::not_the_quantity) {
            complaint_ += split_value_hint(calculation_, value_text, second_text);
        }
        return false;
    }
    if (request_.exact) {
        return calculate_exactly(value, second);
    }
    numbers::Single result = 0;
    try {
        result = calculation_.formula(value.value, second.value);
    } catch (const numbers::RunTimeError& error) {
        complaint_ = console::error_message(error.number);
        return false;
    }
    if (result == 0) {
        complaint_ = "the result is below the single-precision range";
        return false;
    }
    append_result(value, second, result);
    return true;
}

// What the screen writes after its result label, trimmed: the number's
// text (plain ASCII), the blank print_number puts after it, and the unit
// text, whose forms are made the first time it is met. The rows hold a
// few unit texts.
const ShownUnit& FormRun::find_shown_unit(std::string_view shown_unit) {
    for (const ShownUnit& each : shown_units_) {
        if (each.unit == shown_unit) {
            shown_unit_ = &each;
            return each;
        }
    }
    ShownUnit& made = shown_units_.emplace_back();
    made.unit = shown_unit;
    const std::string_view unit = trimmed(shown_unit);
    made.for_locale.assign(unit.empty() ? 0 : 1, ' ');
    console::append_for_locale(made.for_locale, unit, utf8_);
    made.and_line_end = made.for_locale + '\n';
    made.line_end_piece.assign(made.and_line_end);
    if (request_.style == OutputStyle::json) {
        // Its quotes and the object's end, as the line ends.
        std::string unit_in_json;
        append_json_string(unit_in_json, made.for_locale);
        made.json_after_shown.assign(unit_in_json.substr(1) + "}\n");
    }
    shown_unit_ = &made;
    return made;
}

// The screen's text and the line end, put in place where the unit's piece
// is held.
void FormRun::append_shown_line(numbers::Single result) {
    const ShownResult shown = shown_result(calculation_.result_rows, result);
    const ShownUnit& unit = take_shown_unit(shown.unit);
    if (unit.line_end_piece.held) {
        char* const number = output_.room(numbers::text_room + LinePiece::room);
        output_.keep(put(numbers::put_number_chars(number, shown.value), unit.line_end_piece));
        return;
    }
    output_ += trimmed(numbers::number_chars(shown.value).view());
    output_ += unit.and_line_end;
}

// The usual --json line, the screen's text in it, put together in place:
// its number's text needs no escaping, and its unit's is kept. False, and
// nothing appended, where a piece is too long for its room.
bool FormRun::append_json_at_once(const ValueReading& value, const ValueReading& second, numbers::Single result) {
    const ShownResult shown = shown_result(calculation_.result_rows, result);
    const ShownUnit& unit = take_shown_unit(shown.unit);
    if (!json_before_value_piece_.held || !json_before_second_piece_.held || !json_before_shown_piece_.held ||
        !unit.json_after_shown.held) {
        return false;
    }
    // Five pieces and four numbers, each stored in its whole room.
    constexpr std::size_t line_room = 5 * LinePiece::room + 4 * numbers::text_room;
    char* out = output_.room(line_room);
    out = put(out, json_before_value_piece_);
    out = put_value_chars(out, value);
    out = put(out, json_before_second_piece_);
    out = put_value_chars(out, second);
    out = put(out, json_before_result_);
    out = numbers::put_shortest_chars(out, result);
    out = put(out, json_before_shown_piece_);
    out = numbers::put_number_chars(out, shown.value);
    output_.keep(put(out, unit.json_after_shown));
    return true;
}

// From the Doubles of the decimals typed, not from the Singles stored, so
// that nothing is rounded to a Single on the way. Never beyond the range of
// a Double from values within a Single's; checked all the same.
bool FormRun::calculate_exactly(const ValueReading& value, const ValueReading& second) {
    const double result = calculation_.exact_formula(value.decimal, second.decimal);
    if (!std::isfinite(result) || result == 0) {
        complaint_ = console::error_message(console::overflow);
        return false;
    }
    append_result(value, second, result);
    return true;
}

void FormRun::set_json_parts() {
    json_before_value_ = "{\"calculation\":";
    append_json_string(json_before_value_, calculation_.name);
    json_before_value_ += ',';
    append_json_string(json_before_value_, json_quantity(calculation_.value_quantity).key);
    json_before_value_ += ':';
    json_before_second_ = ",";
    append_json_string(json_before_second_, json_quantity(calculation_.second_quantity).key);
    json_before_second_ += ':';
    json_before_shown_ = ",\"unit\":";
    append_json_string(json_before_shown_, json_quantity(calculation_.result_quantity).unit);
    json_before_shown_ += ",\"shown\":";
    json_before_value_piece_.assign(json_before_value_);
    json_before_second_piece_.assign(json_before_second_);
    json_before_result_.assign(",\"result\":");
    json_before_shown_piece_.assign(json_before_shown_ + '"');
}

// The result is a Single's value, or a Double's with --exact.
void FormRun::append_result_number(OutputBuffer& out, double result) const {
    if (request_.exact) {
        append_shortest(out, result);
    } else {
        append_shortest(out, static_cast<numbers::Single>(result));
    }
}

// The screen's text, or the engineering notation with --si and --exact and
// for a calculation that no screen shows.
void FormRun::append_shown_text(std::string& out, double result) {
    if (shows_screen_text()) {
        const ShownResult shown = shown_result(calculation_.result_rows, static_cast<numbers::Single>(result));
        out += trimmed(numbers::number_chars(shown.value).view());
        out += take_shown_unit(shown.unit).for_locale;
    } else {
        append_si_text(out, result, calculation_.result_quantity, request_.digits, utf8_);
    }
}

void FormRun::append_result(const ValueReading& value, const ValueReading& second, double result) {
    switch (request_.style) {
        case OutputStyle::shown:
            if (shows_screen_text()) {
                // The line end goes with the unit, in one copy.
                append_shown_line(static_cast<numbers::Single>(result));
                return;
            }
            shown_text_.clear();
            append_shown_text(shown_text_, result);
            output_ += shown_text_;
            break;
        case OutputStyle::value:
            append_result_number(output_, result);
            break;
        case OutputStyle::json: {
            if (shows_screen_text() && append_json_at_once(value, second, static_cast<numbers::Single>(result))) {
                return;
            }
            output_ += json_before_value_;
            append_value_number(output_, value, request_.exact);
            output_ += json_before_second_;
            append_value_number(output_, second, request_.exact);
            output_ += ",\"result\":";
            append_result_number(output_, result);
            output_ += json_before_shown_;
            shown_text_.clear();
            append_shown_text(shown_text_, result);
            append_json_string(output_, shown_text_);
            output_ += '}';
            break;
        }
    }
    output_ += '\n';
}

// On standard error as ever, and in the line's place on standard output:
// an empty line, or with --json the line's number, text and complaint.
void FormRun::refuse_line(std::string_view line, std::string_view complaint) {
    refuse(complaint);
    if (request_.style == OutputStyle::json) {
        output_ += "{\"line\":" + std::to_string(line_number_) + ",\"input\":";
        append_json_string(output_, line);
        output_ += ",\"error\":";
        append_json_string(output_, complaint);
        output_ += '}';
    }
    output_ += '\n';
}

std::string FormRun::value_count_complaint(const LineValues& values) const {
    const std::size_t count = values.count;
    std::string complaint = "expected " + std::string(quantity_name(calculation_.value_quantity).with_article) +
                            " and " + std::string(quantity_name(calculation_.second_quantity).with_article) +
                            ", found " + std::to_string(count) + (count == 1 ? " value" : " values");
    if (count <= values.first.size()) {
        complaint += split_values_hint(calculation_, std::span(values.first.data(), count));
    }
    return complaint;
}

// One line of `length` characters without its line end; `line` holds the
// first longest_line of them. A line without values, or with a comment
// alone, gives an empty line.
void FormRun::take_line(std::string_view line, const LineValues& values, std::size_t length) {
    ++line_number_;
    if (length > longest_line) {
        refuse_line(line, "longer than " + std::to_string(longest_line) + " characters");
    } else if (values.count == 2) {
        if (!calculate(values.first[0], values.first[1])) {
            refuse_line(line, complaint_);
        }
    } else if (values.count == 0) {
        output_ += '\n';
    } else {
        refuse_line(line, value_count_complaint(values));
    }
}

// A line begun in an earlier block, ended in this one or at the end of
// the input.
void FormRun::take_partial(PartialLine& partial) {
    const std::string_view line = partial.text;
    take_line(line, read_line_values(line.data(), line.data() + line.size()), partial.length);
    partial.clear();
}

// Past a carriage return, a line feed or both; a carriage return that ends
// the block may have its line feed at the start of the next.
const char* FormRun::past_line_end(const char* at, const char* end) {
    if (*at == '\r') {
        ++at;
        if (at == end) {
            line_feed_may_follow_ = true;
            return at;
        }
    }
    return *at == '\n' ? at + 1 : at;
}

// The complete lines of one block; false once output has failed.
bool FormRun::take_block(std::string_view text, PartialLine& partial) {
    const char* at = text.data();
    const char* const end = at + text.size();
    if (line_feed_may_follow_ && at != end) {
        line_feed_may_follow_ = false;
        at += *at == '\n' ? 1 : 0;
    }
    if (!partial.empty()) {
        const char* const ends_at = line_end(at, end);
        partial.add({at, static_cast<std::size_t>(ends_at - at)});
        if (ends_at == end) {
            return true;
        }
        take_partial(partial);
        at = past_line_end(ends_at, end);
        if (!output_goes_on()) {
            return false;
        }
    }
    while (at != end) {
        const LineValues values = read_line_values(at, end);
        if (values.end == end) {
            partial.add({at, static_cast<std::size_t>(end - at)});
            return true;
        }
        const auto length = static_cast<std::size_t>(values.end - at);
        take_line({at, std::min(length, longest_line)}, values, length);
        at = past_line_end(values.end, end);
        if (!output_goes_on()) {
            return false;
        }
    }
    return true;
}

// The input's first bytes are read on while they are only the start of a
// byte-order mark, so that the mark is passed over however it is split.
int FormRun::from_standard_input() {
    const auto block = std::make_unique_for_overwrite<char[]>(input_block_size);
    PartialLine partial;
    bool at_input_start = true;
    std::size_t held = 0;  // bytes at the start of the block, read before
    for (;;) {
        if (!hand_on_output()) {
            return status();
        }
        const platform::ReadResult read = streams_.read_input(block.get() + held, input_block_size - held);
        if (read.error) {
            return failed_input_status(streams_, read.error);
        }
        const std::size_t count = read.count;
        std::string_view text(block.get(), held + count);
        held = 0;
        if (at_input_start) {
            if (count != 0 && text.size() < byte_order_mark.size() && byte_order_mark.starts_with(text)) {
                held = text.size();
                continue;
            }
            at_input_start = false;
            if (text.starts_with(byte_order_mark)) {
                text.remove_prefix(byte_order_mark.size());
            }
        }
        if (!take_block(text, partial)) {
            return status();
        }
        if (count == 0) {
            break;
        }
    }
    if (!partial.empty()) {
        take_partial(partial);
    }
    hand_on_output();
    return status();
}

// The ways to join neighbouring texts into two, each of which is a text
// or two: for three texts the first two or the last two, for four the two
// pairs.
struct Joining {
    std::size_t count;
    std::size_t first_length;  // texts in the first value
};

constexpr std::array joinings{Joining{3, 2}, Joining{3, 1}, Joining{4, 2}};

// Joined where each text after the first begins as a prefix or a unit
// does, as pF after 100: 1k and 9 are two values, not 1k9.
std::optional<std::string> joined(std::span<const std::string_view> texts) {
    std::string result(texts[0]);
    for (const std::string_view text : texts.subspan(1)) {
        if (may_begin_number(text[0])) {
            return std::nullopt;
        }
        result += text;
    }
    return result;
}

}  // namespace

std::size_t utf8_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The lowest second bytes that make neither an overlong form nor a
    // surrogate, nor a code past U+10FFFF.
    const bool well_led = lead >= 0xC2 && lead <= 0xF4;
    if (!well_led || text.size() < length) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const bool second_fits = (lead != 0xE0 || second >= 0xA0) && (lead != 0xED || second < 0xA0) &&
                             (lead != 0xF0 || second >= 0x90) && (lead != 0xF4 || second < 0x90);
    if (!second_fits) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

std::string quoted(std::string_view text) {
    std::string result = "'";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        result.push_back(code < 0x20 || code == 0x7F ? '?' : c);
    }
    result += '\'';
    return result;
}

std::string split_values_hint(const Calculation& calculation, std::span<const std::string_view> values) {
    for (const Joining& joining : joinings) {
        if (joining.count != values.size()) {
            continue;
        }
        const std::optional<std::string> value = joined(values.first(joining.first_length));
        const std::optional<std::string> second = joined(values.subspan(joining.first_length));
        if (value && second && read_value(*value, calculation.value_quantity).verdict == ValueVerdict::accepted &&
            read_value(*second, calculation.second_quantity).verdict == ValueVerdict::accepted) {
            return "; write each value without a blank: '" + *value + "' '" + *second + "'";
        }
    }
    return {};
}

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
