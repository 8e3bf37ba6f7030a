#pragma once
// Capabilities of the terminal on a descriptor, from terminfo.

#include <optional>
#include <string>

namespace platform {

// Whether TERM names a terminal the terminfo database knows.
bool terminfo_known(int fd);

// Empty when TERM is unset or unknown, or the terminal lacks it.
std::optional<std::string> terminfo_string(int fd, const char* capability);

// False when TERM is unset or unknown, or the terminal lacks it.
bool terminfo_flag(int fd, const char* capability);

}  // namespace platform
