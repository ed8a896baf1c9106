// Windows has no per-process descriptor limit to raise for sockets.
#include "fd_limit.hpp"

namespace vt {

void raise_open_file_limit() {}

}  // namespace vt
