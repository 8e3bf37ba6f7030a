#include "platform/line_session.h"

#include "platform/cp437.h"
#include "platform/fd_keyboard.h"
#include "platform/fd_stream.h"
#include "platform/terminal_capabilities.h"

namespace platform {

namespace {

bool passes_as_control(std::uint8_t code) {
    return code == 7 || code == 8 || code == 9 || code == 10 || code == 13;
}

class LineSession final : public Session {
public:
    LineSession(StreamKinds kinds, StandardDescriptors descriptors, bool transcode, bool utf8)
        : kinds_(kinds), file_output_(descriptors.output), terminal_output_(file_output_, utf8),
          keyboard_(make_stream_keyboard(descriptors.input)), transcode_(transcode) {}

    StreamKinds stream_kinds() const override { return kinds_; }
    Display* display() override { return nullptr; }
    Keyboard& keyboard() override { return *keyboard_; }
    LineSource* line_source() override { return keyboard_.get(); }
    Stream& output() override {
        if (transcode_) {
            return terminal_output_;
        }
        return file_output_;
    }
    void restore() override {}

private:
    StreamKinds kinds_;
    FdStream file_output_;
    Cp437TerminalStream terminal_output_;
    std::unique_ptr<StreamKeyboard> keyboard_;
    bool transcode_;
};

}  // namespace

SystemError Cp437TerminalStream::write(std::string_view bytes) {
    converted_.clear();
    for (char byte : bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        if ((code >= 0x20 && code < 0x7f) || passes_as_control(code)) {
            converted_.push_back(byte);
        } else if (utf8_) {
            converted_ += utf8_bytes(cp437_unicode[code]).view();
        } else {
            converted_.push_back(cp437_ascii_stand_in(code));
        }
    }
    return inner_.write(converted_);
}

std::unique_ptr<Session> open_line_session(StreamKinds kinds, StandardDescriptors descriptors) {
    StreamKinds as_streams;
    as_streams.input_echoed = kinds.stdin_is_console && kinds.stdout_is_console;
    return std::make_unique<LineSession>(as_streams, descriptors, kinds.stdout_is_console,
                                         kinds.stdout_is_console && locale_is_utf8());
}

}  // namespace platform
