#include "platform/terminfo.h"

#include <cstdint>

// term.h defines macros with everyday names: kept to this file alone.
#include <term.h>

namespace platform {

bool terminfo_known(int fd) {
    if (cur_term == nullptr) {
        int status = 0;
        if (setupterm(nullptr, fd, &status) != 0 || status != 1) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> terminfo_string(int fd, const char* capability) {
    if (!terminfo_known(fd)) {
        return std::nullopt;
    }
    const char* value = tigetstr(const_cast<char*>(capability));
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

bool terminfo_flag(int fd, const char* capability) {
    // tigetflag gives -1 for a name that is not a boolean capability.
    return terminfo_known(fd) && tigetflag(const_cast<char*>(capability)) > 0;
}

}  // namespace platform
