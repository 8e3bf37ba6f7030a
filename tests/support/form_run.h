#pragma once
// The command-line form run in-process: the arguments read as main reads
// them, standard input from a string, and what goes to standard output and
// standard error kept apart.

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/form/calculation_form.h"
#include "app/form/command_line.h"
#include "app/form/streams.h"

namespace testing_support {

struct FormOutcome {
    int status = -1;
    std::string output;
    std::string errors;
};

// Standard input handed over at most `chunk` bytes a read.
class StringStreams final : public app::Streams {
public:
    explicit StringStreams(std::string_view input, std::size_t chunk = std::string_view::npos)
        : input_(input), chunk_(chunk) {}
    std::string output;
    std::string errors;

    platform::ReadResult read_input(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, chunk_, input_.size()});
        std::memcpy(buffer, input_.data(), count);
        input_.remove_prefix(count);
        return platform::ReadResult{count, {}};
    }
    platform::SystemError write_output(std::string_view text) override {
        output += text;
        return {};
    }
    void write_errors(std::string_view text) override { errors += text; }

private:
    std::string_view input_;
    std::size_t chunk_;
};

// A refused command line gives its status and messages as main writes them.
inline FormOutcome run_form_with(std::span<const std::string_view> arguments, std::string_view input = {},
                                 bool utf8 = true) {
    const app::CommandLineAnswer answer = app::answer_command_line(arguments);
    if (!answer.form) {
        return {answer.status, answer.output, answer.errors};
    }
    StringStreams streams(input);
    const int status = app::run_form(streams, *answer.form, utf8);
    return {status, streams.output, streams.errors};
}

}  // namespace testing_support
