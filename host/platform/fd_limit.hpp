// Room for many open connections: the soft limit of open descriptors raised
// to the hard limit where the system has one.
#pragma once

namespace vt {

void raise_open_file_limit();

}  // namespace vt
