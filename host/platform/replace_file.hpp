// Replace a file whole: readers see the old content or the new, never a part.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// Write `bytes` to a temporary file beside `path`, flush it to disk and
// rename it over `path`. False (and `path` untouched) on any failure.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace vt
