/*
 * Serves a session over plain standard streams: keys come from the input descriptor, and output
 * goes to the output descriptor, unchanged when redirected or converted from code page 437 when it
 * is a terminal.
 */
#include "platform/line_session.h"

#include "platform/cp437.h"
#include "platform/fd_keyboard.h"
#include "platform/fd_stream.h"
#include "platform/terminal_capabilities.h"

namespace platform {

namespace {

// Bell, backspace, tab, line feed and carriage return.
constexpr ControlCodes terminal_controls =
    control_code(7) | control_code(8) | control_code(9) | control_code(10) | control_code(13);

class LineSession final : public Session {
public:
    LineSession(StandardDescriptors descriptors, bool transcode, bool utf8)
        : file_output_(descriptors.output), terminal_output_(file_output_, utf8),
          keyboard_(make_stream_keyboard(descriptors.input)), transcode_(transcode) {}

    Display* display() override { return nullptr; }
    Keyboard& keyboard() override { return *keyboard_; }
    // The same object as keyboard(), so whole lines and single keys are taken from one input.
    LineSource* line_source() override { return keyboard_.get(); }
    Stream& output() override {
        if (transcode_) {
            return terminal_output_;
        }
        return file_output_;
    }
    void restore() override {}

private:
    // Must stay declared before terminal_output_, which keeps a reference to it.
    FdStream file_output_;
    Cp437TerminalStream terminal_output_;
    std::unique_ptr<StreamKeyboard> keyboard_;
    bool transcode_;
};

}  // namespace

SystemError Cp437TerminalStream::write(std::string_view bytes) {
    // Without this, text from the previous write would be sent again.
    converted_.clear();
    append_for_locale(converted_, bytes, utf8_, terminal_controls);
    return inner_.write(converted_);
}

OpenedSession open_line_session(StreamKinds kinds, StandardDescriptors descriptors) {
    // With standard output redirected both flags are false, and the locale is not even asked.
    return OpenedSession{
        std::make_unique<LineSession>(descriptors, kinds.stdout_is_console, kinds.stdout_is_console && locale_is_utf8()),
        {}, run_mode_for(kinds, true)};
}

}  // namespace platform
