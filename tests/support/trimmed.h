#pragma once
// Screen rows compared without their trailing blanks.

#include <string>

namespace testing_support {

inline std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace testing_support
