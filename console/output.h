#pragma once
// Where character output goes: the cells of the text screen, the code page
// 437 stream of a redirected standard output, or both. The console chooses
// once, when it is opened, and hands every write to each output it chose.

#include <string_view>

namespace console {

struct Screen;

class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    virtual ~Output() = default;

    // put_char for each code: control codes act, every other code is written.
    virtual void put_chars(std::string_view codes) = 0;
    virtual void new_line() = 0;
    // One item of print_text: moved whole to the next row first when it
    // does not fit on this one and this one is already begun.
    virtual void print_item(std::string_view text) = 0;
    virtual void bell() = 0;
    // Enter has finished a line of line input: the line end, and for a
    // stream the finished line before it. A typed line holds no code that
    // acts on the output (the editor stores none of 7 and 9 to 13, nor 28
    // to 31).
    virtual void end_typed_line(std::string_view line) = 0;
    // The error report, "*Break*" and the key pause: standard output's in
    // any mode, with CR LF pairs between their lines.
    virtual void write_standard_output(std::string_view text) = 0;
    // Writes the screen's recorded bytes in one piece when they stand for
    // its steps here; false when the steps must be applied one by one.
    virtual bool take_recorded(const Screen& screen) = 0;
    // Brings what this output shows up to date: before every wait for a
    // key, before the bell and at the end.
    virtual void flush() = 0;
};

}  // namespace console
