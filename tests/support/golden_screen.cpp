/*
 * Runs the program on a script of keys, captures the screen at the moment the script is used up,
 * and compares it with a stored text file. The capture is rendered as readable text, with one grid
 * of characters, one of colour letters, a legend and the cursor position, so that a difference can
 * be read line by line. In update mode the rendering is written to the file instead of being
 * compared. The module values of a run pass through one variable shared by the whole file, so runs
 * must not overlap.
 */
#include "support/golden_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/screens/screens.h"
#include "numbers/numeric.h"
#include "console/console.h"
#include "platform/cp437.h"
#include "support/fake_devices.h"

namespace testing_support {
namespace {

// Takes the capture the first time a key is asked for after the script.
struct CapturingKeyboard : ScriptedKeyboard {
    ScreenCapture* capture = nullptr;
    // Hides the base class member of the same name, which stays null here, so the base keeps no
    // screens in shown_at_waits.
    const MemoryDisplay* display = nullptr;

    std::optional<platform::Key> read_key() override {
        // An empty queue means the program has handled the whole script and wants more. The taken
        // flag keeps later reads, such as the one at the closing key pause, from overwriting the
        // capture.
        if (keys.empty() && !capture->taken) {
            // The local name already hides the member inside its own initializer, so this-> is
            // needed to reach the console.
            const console::TextScreen& screen = testing_support::model_of(*this->screen);
            capture->taken = true;
            capture->cells = screen.cells;
            capture->cursor_row = screen.row;
            capture->cursor_column = screen.column;
            capture->bells = display->bells;
        }
        return ScriptedKeyboard::read_key();
    }
};

// Pairs a colour attribute with the letter that stands for it in the colour grid.
struct AttributeLetter {
    std::uint8_t attribute;
    char letter;
};

// The colours the screens use, each with a fixed letter.
constexpr std::array<AttributeLetter, 8> fixed_letters{{
    {0x31, 'b'},  // blue on cyan
    {0x30, 'c'},  // black on cyan
    {0x1F, 'W'},  // bright white on blue
    {0x1E, 'Y'},  // yellow on blue
    {0x70, 'w'},  // black on white
    {0x00, '#'},  // black on black
    {0x07, '.'},  // white on black
    {0x7F, 'X'},  // bright white on white
}};

// Indexed by colour number. Foregrounds use all sixteen entries, backgrounds the first eight.
constexpr std::array<std::string_view, 16> colour_names{
    "black", "blue",        "green",         "cyan",          "red",    "magenta",
    "brown", "white",       "grey",          "bright blue",   "bright green",
    "bright cyan", "bright red", "bright magenta", "yellow", "bright white"};

// The low four bits are the foreground, the next three the background and the top bit blinking:
// 0x1E gives 14 on 1, "yellow on blue", and 0x9E the same with ", blinking".
std::string describe(std::uint8_t attribute) {
    std::string text{colour_names[attribute & 0x0F]};
    text += " on ";
    text += colour_names[(attribute >> 4) & 0x07];
    if ((attribute & 0x80) != 0) {
        text += ", blinking";
    }
    return text;
}

// Holds for 0 to 99; row numbers get a leading zero, so 7 becomes "07" and the grid stays aligned.
std::string two_digits(int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string column_ruler() {
    // Three blanks match the width of the row label, two digits and a bar, so that the ruler
    // stands over its columns.
    std::string tens = "   ";
    std::string units = "   ";
    for (int column = 1; column <= platform::screen_columns; ++column) {
        // The tens digit appears at each tenth column only: column 20 shows 2 above 0, column 21 a
        // blank above 1.
        tens.push_back(column % 10 == 0 ? static_cast<char>('0' + column / 10) : ' ');
        units.push_back(static_cast<char>('0' + column % 10));
    }
    return tens + "\n" + units + "\n";
}

// Letters for the attributes of one screen: the fixed ones, then digits in
// order of first appearance for any other.
struct Legend {
    // Indexed by attribute; zero means that no letter has been given yet.
    std::array<char, 256> letter{};
    std::string lines;
};

// Goes over the cells twice, first to note which attributes occur, then to give letters to those
// without a fixed one, from the top left cell on. The same screen therefore gets the same letters
// each time, which the comparison with a stored file depends on.
Legend legend_for(const ScreenCapture& capture) {
    Legend legend;
    std::array<bool, 256> used{};
    for (const platform::Cell& cell : capture.cells) {
        used[cell.attribute] = true;
    }
    for (const AttributeLetter& fixed : fixed_letters) {
        legend.letter[fixed.attribute] = fixed.letter;
    }
    constexpr std::string_view spare = "0123456789?";
    std::size_t next_spare = 0;
    for (const platform::Cell& cell : capture.cells) {
        if (legend.letter[cell.attribute] == 0) {
            // The index stops at the last spare character: the first ten other attributes get 0 to
            // 9, and any beyond them share the question mark.
            legend.letter[cell.attribute] = spare[std::min(next_spare++, spare.size() - 1)];
        }
    }
    // Lists in order of attribute value, not of appearance, and leaves out fixed letters that the
    // screen does not use.
    for (int attribute = 0; attribute < 256; ++attribute) {
        if (used[static_cast<std::size_t>(attribute)]) {
            constexpr std::string_view hex = "0123456789ABCDEF";
            std::string line = "  ";
            line.push_back(legend.letter[static_cast<std::size_t>(attribute)]);
            line += " = ";
            line.push_back(hex[static_cast<std::size_t>(attribute >> 4)]);
            line.push_back(hex[static_cast<std::size_t>(attribute & 0xF)]);
            line += ' ';
            line += describe(static_cast<std::uint8_t>(attribute));
            line += '\n';
            legend.lines += line;
        }
    }
    return legend;
}

std::string golden_path(std::string_view name) {
    return std::string(VELMORAX_TEST_DATA) + "/screens/" + std::string(name) + ".txt";
}

bool update_requested() {
    const char* value = std::getenv("VELMORAX_UPDATE_GOLDEN");
    // The variable has to be exactly "1"; unset, empty or any other value leaves the comparison
    // on.
    return value != nullptr && std::string_view(value) == "1";
}

// Binary mode keeps the bytes as stored, since the caller compares them exactly. When the file
// cannot be opened, found is false and the text is empty.
std::string read_file(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The module values of the run in progress, kept where the test can read
// them once the run has ended.
app::ModuleValues values_of_the_run;

// run_until_end takes a plain function pointer with the console as its one argument, so the values
// cannot be passed along and go through the variable above.
void run_velmorax_keeping_its_values(console::Console& console) { app::run_velmorax(console, values_of_the_run); }

}  // namespace

// Builds the fakes by hand because it needs the capturing keyboard. The devices must exist before
// the console that uses them, and the keyboard's link back to the console can be set only
// afterwards, but before the run, as the capture reads the model through it.
ProgramRun run_program_with_keys(std::string_view keys) {
    ProgramRun run;
    MemoryDisplay display;
    CapturingKeyboard keyboard;
    MemoryStream output;
    MemoryStream errors;
    EndingProcess process;
    keyboard.capture = &run.capture;
    keyboard.display = &display;
    keyboard.type(keys);
    numbers::set_floating_point_environment();
    console::Console console(fake_devices(&display, keyboard, output, errors, process, true, true));
    keyboard.screen = &console;
    // Cleared first, so that nothing from an earlier run in the same process shows up in this one.
    values_of_the_run = {};
    run.exit_status = run_until_end(console, run_velmorax_keeping_its_values);
    // The run ends by an exception caught in run_until_end, so the values are still there to copy,
    // as the application left them.
    run.module_values = values_of_the_run;
    run.final_cells = testing_support::model_of(console).cells;
    run.bells = display.bells;
    run.output = output.bytes;
    return run;
}

// Columns count from 1 and both ends are included: first 3 and last 5 give three characters. The
// result holds raw character codes, not UTF-8.
std::string captured_text(const ScreenCapture& capture, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text.push_back(static_cast<char>(capture.cells[platform::cell_index(row, column)].character));
    }
    return text;
}

std::uint8_t captured_attribute(const ScreenCapture& capture, int row, int column) {
    return capture.cells[platform::cell_index(row, column)].attribute;
}

// Any change to this layout makes the stored files differ, so they would have to be written again.
std::string render_screen(const ScreenCapture& capture) {
    const Legend legend = legend_for(capture);
    std::string out = "text\n" + column_ruler();
    for (int row = 1; row <= platform::screen_rows; ++row) {
        out += two_digits(row) + "|";
        for (int column = 1; column <= platform::screen_columns; ++column) {
            const std::uint8_t code = capture.cells[platform::cell_index(row, column)].character;
            // Each code goes through the code page 437 table to Unicode and then to UTF-8, so a
            // row has one character per column but may have more bytes than columns.
            out += platform::utf8_bytes(platform::cp437_unicode[code]).view();
        }
        out += "|\n";
    }
    out += "colours\n" + column_ruler();
    for (int row = 1; row <= platform::screen_rows; ++row) {
        out += two_digits(row) + "|";
        for (int column = 1; column <= platform::screen_columns; ++column) {
            // Each attribute in the capture got a letter in legend_for, so the array's zero
            // entries are not met here.
            out.push_back(legend.letter[capture.cells[platform::cell_index(row, column)].attribute]);
        }
        out += "|\n";
    }
    out += "legend\n" + legend.lines;
    out += "cursor row " + std::to_string(capture.cursor_row) + ", column " +
           std::to_string(capture.cursor_column) + "\n";
    return out;
}

::testing::AssertionResult matches_golden_screen(std::string_view name, const ScreenCapture& capture) {
    // Without a capture the cells are just their initial values; checking first keeps update mode
    // from writing them out as a golden screen.
    if (!capture.taken) {
        return ::testing::AssertionFailure() << "the program ended before it waited for a key";
    }
    const std::string actual = render_screen(capture);
    const std::string path = golden_path(name);
    if (update_requested()) {
        // Replaces the stored file and reports success without comparing, so an update run proves
        // nothing about the screen.
        std::ofstream(path, std::ios::binary) << actual;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    bool found = false;
    const std::string expected = read_file(path, found);
    if (!found) {
        return ::testing::AssertionFailure() << "no golden screen " << path
                                             << " (set VELMORAX_UPDATE_GOLDEN=1 to write it)\n"
                                             << actual;
    }
    // The whole texts are compared first; splitting into lines serves only to describe a
    // difference.
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    const std::vector<std::string> want = split_lines(expected);
    const std::vector<std::string> got = split_lines(actual);
    auto failure = ::testing::AssertionFailure();
    failure << "screen differs from " << path << ":\n";
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "";
        const std::string g = i < got.size() ? got[i] : "";
        if (w != g) {
            failure << "line " << (i + 1) << "\n  expected " << w << "\n  actual   " << g << "\n";
        }
    }
    return failure;
}

}  // namespace testing_support
