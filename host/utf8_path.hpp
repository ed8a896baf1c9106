// Paths from and to the host's text, which is UTF-8 on every platform. A path
// built from a plain std::string on Windows is read in a narrow code page, so
// a folder name outside ASCII (a user folder "José") would come out mangled.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vt {

std::filesystem::path utf8_path(std::string_view text);
std::string utf8_string(const std::filesystem::path& path);

}  // namespace vt
