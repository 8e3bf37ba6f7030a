// The real program inside real terminal programs, tmux and GNU screen, each
// run with its default settings inside the libvterm test terminal so that
// what it shows can be read back: whole screens, characters and colours,
// against the golden screens of the in-process program.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/golden_screen.h"
#include "support/pty_runner.h"
#include "support/terminal_given_back.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtyRunner;
using testing_support::ScreenCapture;
using testing_support::TerminalEmulator;

constexpr std::string_view title_prompt = "Press <ENTER> to continue.";
constexpr std::string_view menu_prompt = "Make a selection from the MAIN MENU then <ENTER>.";

// The top-left 80x25 of the outer terminal as the model would hold it.
ScreenCapture capture_of(const TerminalEmulator& screen) {
    ScreenCapture capture;
    capture.taken = true;
    for (int row = 1; row <= platform::screen_rows; ++row) {
        for (int column = 1; column <= platform::screen_columns; ++column) {
            const testing_support::ScreenCell cell = screen.cell(row, column);
            platform::Cell& model = capture.cells[platform::cell_index(row, column)];
            model.character = platform::cp437_from_unicode(cell.character).value_or('?');
            const auto colours = testing_support::pc_colours(cell);
            // Default or unknown colours are none of the PC's: they show as a
            // legend entry no golden screen has.
            model.attribute = colours ? static_cast<std::uint8_t>((colours->blink ? 0x80 : 0) |
                                                                  (colours->background << 4) | colours->foreground)
                                      : 0xff;
        }
    }
    capture.cursor_row = screen.cursor().row;
    capture.cursor_column = screen.cursor().column;
    return capture;
}

// One terminal program and how to run it privately and headless.
struct RealTerminal {
    const char* name;
    const char* binary;
    int outer_rows;  // tmux keeps its status line below the 25 rows
    std::function<std::vector<std::string>(const std::string& dir)> arguments;
    std::function<std::string(const std::string& dir)> shut_down;  // a shell command
};

const RealTerminal tmux{
    "tmux", "/usr/bin/tmux", 26,
    [](const std::string& dir) {
        return std::vector<std::string>{"-S", dir + "/socket", "-f", "/dev/null", "new-session", VELMORAX_BINARY};
    },
    [](const std::string& dir) { return "/usr/bin/tmux -S " + dir + "/socket kill-server"; }};

const RealTerminal gnu_screen{
    "screen", "/usr/bin/screen", 25,
    [](const std::string&) { return std::vector<std::string>{"-S", "velmorax-test", VELMORAX_BINARY}; },
    [](const std::string& dir) { return "SCREENDIR=" + dir + "/screens /usr/bin/screen -S velmorax-test -X quit"; }};

void PrintTo(const RealTerminal& terminal, std::ostream* out) { *out << terminal.name; }

class RealTerminalPty : public ::testing::TestWithParam<RealTerminal> {
protected:
    void SetUp() override {
        const RealTerminal& terminal = GetParam();
        ASSERT_EQ(::access(terminal.binary, X_OK), 0)
            << terminal.binary << " is not installed: scripts/install-test-deps.sh installs it";
        char pattern[] = "/tmp/velmorax-terminal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/screens");
        std::filesystem::permissions(dir_ + "/screens", std::filesystem::perms::owner_all);
        PtyOptions options;
        options.rows = terminal.outer_rows;
        options.binary = terminal.binary;
        options.arguments = terminal.arguments(dir_);
        // HOME empty of rc files, a private socket directory, no outer tmux.
        options.environment = {"HOME=" + dir_, "SCREENDIR=" + dir_ + "/screens", "TMUX_TMPDIR=" + dir_};
        run_ = std::make_unique<PtyRunner>(options);
        std::string why;
        ASSERT_TRUE(run_->start(&why)) << why;
    }

    void TearDown() override {
        if (!dir_.empty()) {
            (void)!std::system((GetParam().shut_down(dir_) + " >/dev/null 2>&1").c_str());
            run_.reset();
            std::filesystem::remove_all(dir_);
        }
    }

    // Waits (bounded) until the outer terminal shows the golden screen.
    void expect_golden(std::string_view name) {
        const bool shown = run_->wait_for([name](const TerminalEmulator& screen) {
            return static_cast<bool>(testing_support::matches_golden_screen(name, capture_of(screen)));
        });
        EXPECT_TRUE(shown) << testing_support::matches_golden_screen(name, capture_of(run_->screen())).message()
                           << run_->screen_dump();
    }

    void wait_for_title() {
        ASSERT_TRUE(run_->wait_for_text(title_prompt)) << run_->screen_dump();
    }

    void end_with_choice_five() {
        ASSERT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
        run_->send("5\r");
        const auto result = run_->wait_exit();
        ASSERT_TRUE(result) << "the terminal program did not end after choice 5\n" << run_->screen_dump();
        EXPECT_EQ(*result, testing_support::exited_with(0));
    }

    std::string dir_;
    std::unique_ptr<PtyRunner> run_;
};

TEST_P(RealTerminalPty, TitleMenuAndResultAreTheWholeGoldenScreens) {
    wait_for_title();
    expect_golden("title_screen");
    run_->send("\r");
    expect_golden("main_menu");
    run_->send("2\r");
    ASSERT_TRUE(run_->wait_for_text("Capacitive Reactance (in ohms)=")) << run_->screen_dump();
    run_->send("159\r");
    ASSERT_TRUE(run_->wait_for_text("Frequency (in hertz)=")) << run_->screen_dump();
    run_->send("1000\r");
    expect_golden("capacitance_result");
    run_->send("\r");
    end_with_choice_five();
}

// The keypad's Enter as the outer terminal sends it in application mode,
// which the terminal program passes on in the form the program asked for.
TEST_P(RealTerminalPty, KeypadEnterIsEnter) {
    wait_for_title();
    run_->settle(100ms);
    run_->send("\x1bOM");
    ASSERT_TRUE(run_->wait_for_text(menu_prompt)) << run_->screen_dump();
    run_->send("5\x1bOM");
    const auto result = run_->wait_exit();
    ASSERT_TRUE(result) << run_->screen_dump();
    EXPECT_EQ(*result, testing_support::exited_with(0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalPty, ::testing::Values(tmux, gnu_screen),
                         [](const ::testing::TestParamInfo<RealTerminal>& info) {
                             return std::string(info.param.name);
                         });

// Enter typed before the program has taken the terminal (a cooked terminal
// turns it into a line feed) ends the title screen like any Enter.
TEST(TypeAheadPty, EnterTypedAtStartEndsTheTitleScreen) {
    PtyRunner run;
    ASSERT_TRUE(run.start());
    run.send("\r");
    ASSERT_TRUE(run.wait_for_text(menu_prompt)) << run.screen_dump();
    run.send("5\r");
    const auto result = run.wait_exit();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, testing_support::exited_with(0));
    testing_support::expect_terminal_given_back(run);
}

}  // namespace
