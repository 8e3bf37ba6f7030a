// The one differential test of the fast paths: screens written from their
// recorded bytes and batch lines taken whole from the input must give the
// same bytes as every step applied and every key edited. Run over every
// golden transcript's input (with each style of line end) and over the
// batch fuzzer's corpus, in batch and with the screen shown while standard
// output is redirected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/screens.h"
#include "numbers/numeric.h"
#include "support/batch_run.h"
#include "support/fake_devices.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string with_line_ends(const std::string& text, std::string_view line_end) {
    std::string result;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            result += line_end;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

struct Input {
    std::string name;
    std::string bytes;
};

std::vector<Input> inputs() {
    std::vector<Input> all{{"empty", ""}};
    const std::filesystem::path batch = std::filesystem::path(VELMORAX_TEST_DATA) / "batch";
    for (const auto& entry : std::filesystem::directory_iterator(batch)) {
        if (entry.path().extension() != ".in") {
            continue;
        }
        const std::string input = read_file(entry.path());
        const std::string name = entry.path().stem().string();
        all.push_back({name, input});
        all.push_back({name + " with CR", with_line_ends(input, "\r")});
        all.push_back({name + " with CR LF", with_line_ends(input, "\r\n")});
    }
    std::istringstream corpus(read_file(std::filesystem::path(VELMORAX_TEST_DATA) / "batch_corpus.txt"));
    int number = 0;
    for (std::string line; std::getline(corpus, line);) {
        if (!line.empty() && line.front() != '#') {
            all.push_back({"corpus " + std::to_string(++number), from_hex(line)});
        }
    }
    return all;
}

struct Outcome {
    int status = 0;
    std::string output;
    platform::CellGrid cells{};
    int bells = 0;
};

// Batch: the input as a file read through the real stream keyboard.
Outcome batch_run(const std::string& input, bool fast_paths) {
    const testing_support::BatchRun run = testing_support::run_batch(input, fast_paths);
    return Outcome{run.status, run.output, run.screen.cells, 0};
}

// Standard output redirected from the terminal: each byte a key typed.
Outcome recorded_run(const std::string& input, bool fast_paths) {
    testing_support::ConsoleFakes fakes(true, false, nullptr, fast_paths);
    fakes.keyboard.type(with_line_ends(input, "\r"));
    Outcome outcome;
    outcome.status = testing_support::run_until_end(fakes.console, app::run_velmorax);
    outcome.output = fakes.output.bytes;
    outcome.cells = testing_support::model_of(fakes.console).cells;
    outcome.bells = fakes.display.bells;
    return outcome;
}

void expect_same(const Outcome& fast, const Outcome& plain, const std::string& what) {
    EXPECT_EQ(fast.status, plain.status) << what;
    EXPECT_TRUE(fast.output == plain.output) << what << ": the output differs";
    EXPECT_TRUE(fast.cells == plain.cells) << what << ": the screen differs";
    EXPECT_EQ(fast.bells, plain.bells) << what;
}

TEST(FastPaths, GiveTheBytesOfThePlainPathsForEveryInput) {
    numbers::set_floating_point_environment();
    const std::vector<Input> all = inputs();
    ASSERT_GT(all.size(), 300U);
    for (const Input& input : all) {
        expect_same(batch_run(input.bytes, true), batch_run(input.bytes, false), input.name + ", batch");
        expect_same(recorded_run(input.bytes, true), recorded_run(input.bytes, false), input.name + ", recorded");
    }
}

}  // namespace
