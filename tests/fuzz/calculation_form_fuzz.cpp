// The form for scripts on arbitrary standard input: the first byte picks
// the output style and how the input is split into reads, the second the
// calculation and how its result is shaped (--si, --exact, --digits).
// Every line gives exactly one line of output and at most one refusal,
// output lines hold no control codes, refusals are named lines, the status
// says whether anything was refused, and the reads' split changes nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/form/calculation_form.h"
#include "app/form/streams.h"
#include "numbers/numeric.h"
#include "fuzz_support.h"
#include "support/form_run.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    numbers::set_floating_point_environment();
    return 0;
}

namespace {

using FuzzStreams = testing_support::StringStreams;

constexpr std::string_view names[] = {"xc", "c", "xl", "l", "fc", "fl", "fr"};
constexpr app::OutputStyle styles[] = {app::OutputStyle::shown, app::OutputStyle::value, app::OutputStyle::json};

std::size_t count_of(std::string_view text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

// Lines ended by CR, LF or CR LF, and a last one without an end; a
// byte-order mark at the start is not part of the first.
std::size_t line_count(std::string_view input) {
    if (input.starts_with("\xEF\xBB\xBF")) {
        input.remove_prefix(3);
    }
    std::size_t lines = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r' || input[i] == '\n') {
            ++lines;
            i += input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n' ? 1 : 0;
        }
    }
    const bool unended = !input.empty() && input.back() != '\n' && input.back() != '\r';
    return lines + (unended ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::uint8_t shape = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    app::FormRequest request;
    request.typed_name = names[shape % std::size(names)];
    request.calculation = app::find_calculation(request.typed_name);
    const unsigned options = shape / std::size(names);
    request.exact = (options & 1) != 0;
    request.si = (options & 2) != 0;
    request.digits = 1 + static_cast<int>(options / 4) % (request.exact ? 17 : 9);
    request.style = styles[(choice / 4) % 3];
    const bool utf8 = (choice & 0x80) != 0;
    const std::size_t chunk = 1 + (choice / 12) % 7;

    FuzzStreams split(input, chunk);
    const int status = app::run_form(split, request, utf8);
    FuzzStreams whole(input, input.size() + 1);
    const int whole_status = app::run_form(whole, request, utf8);

    fuzzing::require(status == 0 || status == 1, "the form gave a status other than 0 or 1");
    fuzzing::require((status == 1) == !split.errors.empty(), "the status does not say whether a line was refused");
    fuzzing::require(split.output == whole.output && split.errors == whole.errors && status == whole_status,
                     "the reads' split changed the answers");
    const std::size_t lines = line_count(input);
    fuzzing::require(count_of(split.output, '\n') == lines, "not one line of output for every line in");
    fuzzing::require(count_of(split.errors, '\n') <= lines, "more refusals than lines");
    fuzzing::require(split.output.empty() || split.output.back() == '\n', "an answer without its line end");
    fuzzing::require(split.errors.empty() || split.errors.back() == '\n', "a refusal without its line end");
    for (const char c : split.output + split.errors) {
        const auto code = static_cast<unsigned char>(c);
        fuzzing::require(code >= 0x20 || c == '\n', "a control code in an answer or a refusal");
    }
    std::string_view refusals = split.errors;
    while (!refusals.empty()) {
        fuzzing::require(refusals.starts_with("velmorax: " + std::string(request.typed_name) + ": line "),
                         "a refusal without the calculation and the line");
        refusals.remove_prefix(refusals.find('\n') + 1);
    }
    return 0;
}
