#pragma once
// What the tests look at inside a console: the model, and the stream of a
// redirected standard output. The program itself never reads them back.

#include "console/console.h"

namespace console {

struct ConsoleProbe {
    // The model, any pending clear written into its cells.
    static const TextScreen& model(Console& console) { return console.cells_.settled(); }
    // The redirected stream's column, 1 when there is none.
    static int stream_column(const Console& console) { return console.stream_ ? console.stream_->column() : 1; }
    // Hands what is collected for the output stream on to it, without a flush.
    static void hand_on_output(Console& console) {
        if (console.stream_) {
            console.stream_->hand_on();
        }
    }
    static OutputStrategy output_strategy(const Console& console) { return console.output_strategy_; }
    static EchoStrategy echo(const Console& console) { return console.echo_; }
    static bool shows_key_pause(const Console& console) { return console.shows_key_pause_; }
};

}  // namespace console

namespace testing_support {

inline const console::TextScreen& model_of(console::Console& console) { return console::ConsoleProbe::model(console); }

}  // namespace testing_support
