#pragma once
// String capabilities of the terminal on a descriptor, from terminfo.

#include <optional>
#include <string>

namespace platform {

// Empty when TERM is unset or unknown, or the terminal lacks it.
std::optional<std::string> terminfo_string(int fd, const char* capability);

}  // namespace platform
