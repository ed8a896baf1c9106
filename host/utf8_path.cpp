// UTF-8 text through char8_t, which std::filesystem converts exactly.
#include "utf8_path.hpp"

namespace vt {

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_string(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace vt
