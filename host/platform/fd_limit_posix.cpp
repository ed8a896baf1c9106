// Raise RLIMIT_NOFILE's soft limit to its hard limit.
#include <sys/resource.h>

#include "fd_limit.hpp"

namespace vt {

void raise_open_file_limit() {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    if (lim.rlim_cur == lim.rlim_max) return;
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace vt
