/*
 * Passes each SignalSide call on to the free function that works on the signal handlers' state.
 */
#include "platform/signal_side.h"

namespace platform {

namespace {

class HandlersSide final : public SignalSide {
public:
    // Without platform:: the name would find this member itself and recurse without end.
    SystemError take_terminal_back() override { return platform::take_terminal_back(); }
    SignalNews take_signal_news() override { return platform::take_signal_news(); }
    void suspend_job() override { platform::suspend_job(); }
    void publish_restore(std::string_view bytes, std::string_view shape_reset) override {
        publish_restore_bytes(bytes, shape_reset);
    }
    void note_question_asked() override { platform::note_question_asked(); }
    void note_question_answered() override { platform::note_question_answered(); }
};

}  // namespace

// Holds nothing: the state is the handlers'.
SignalSide& handlers_side() {
    // Built on the first call; the returned reference stays valid until static destruction.
    static HandlersSide side;
    return side;
}

}  // namespace platform
