/*
 * Plays a whole batch session inside the test process: the input goes into an anonymous memory
 * file, the real stream keyboard reads it by descriptor, and the application runs on otherwise
 * fake devices until its end is caught. Status, output bytes and final screen are then copied out,
 * since the fakes go away on return.
 */
#include "support/batch_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "app/screens/screens.h"
#include "platform/fd_keyboard.h"
#include "support/fake_devices.h"

namespace testing_support {

namespace {

// A file in memory holding the input, read from its start.
class InputFile {
public:
    explicit InputFile(std::string_view bytes) : fd_(memfd_create("batch_input", 0)) {
        // A short write counts as a failure. Writing leaves the offset at the end, so without the
        // seek back the keyboard would meet the end of the input at once.
        if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            lseek(fd_, 0, SEEK_SET) != 0) {
            throw std::system_error(errno, std::generic_category(), "the input file");
        }
    }
    // The object owns its descriptor; a copy would close the same one twice.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

BatchRun run_batch(std::string_view input, bool fast_paths) {
    // Declared before the keyboard, so it is destroyed after it and the descriptor stays open for
    // as long as the keyboard exists.
    const InputFile file(input);
    const std::unique_ptr<platform::StreamKeyboard> keyboard = platform::make_stream_keyboard(file.fd());
    ConsoleFakes fakes(false, false, keyboard.get(), fast_paths);
    BatchRun run;
    run.status = run_until_end(fakes.console, app::run_velmorax);
    run.output = fakes.output.bytes;
    run.screen = testing_support::model_of(fakes.console);
    return run;
}

}  // namespace testing_support
