// Linux: one line on standard error.
#include <cstdio>

#include "notice.hpp"

namespace vt {

void tell_user(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace vt
