#pragma once
// What a terminal session's normal path asks of the signal handlers' side:
// the foreground, the news they leave, the restore they write, the stop.
// One interface, so that a test can stand in for the signals.

#include <string_view>

#include "platform/signal_state.h"
#include "platform/system_error.h"

namespace platform {

class SignalSide {
public:
    virtual ~SignalSide() = default;
    // See take_terminal_back, take_signal_news, suspend_job,
    // publish_restore_bytes, note_question_asked and note_question_answered.
    virtual SystemError take_terminal_back() = 0;
    virtual SignalNews take_signal_news() = 0;
    virtual void suspend_job() = 0;
    virtual void publish_restore(std::string_view bytes, std::string_view shape_reset) = 0;
    virtual void note_question_asked() = 0;
    virtual void note_question_answered() = 0;
};

// The real one, over the signal handlers' state.
SignalSide& handlers_side();

}  // namespace platform
