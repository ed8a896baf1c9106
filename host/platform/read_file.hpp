// Read a whole file that another thread may be replacing at that moment
// (replace_file.hpp): the old content or the new, never a part.
#pragma once

#include <optional>
#include <string>

namespace vt {

// The file's bytes; nothing when it does not exist or cannot be read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace vt
