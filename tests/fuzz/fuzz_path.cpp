// Fuzz target: request-target splitting, percent-decoding and path cleaning.
// A clean path starts with "/", holds no "." or ".." segment and no "//",
// and cleaning it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paths.hpp"

namespace {

void check_clean(std::string_view input) {
    std::string clean = vt::clean_path(input);
    if (clean.empty() || clean.front() != '/') std::abort();
    if (clean.find("//") != std::string::npos) std::abort();
    std::string_view rest(clean);
    while (!rest.empty()) {
        rest.remove_prefix(1);
        auto seg = rest.substr(0, rest.find('/'));
        if (seg == "." || seg == "..") std::abort();
        rest.remove_prefix(seg.size());
    }
    if (vt::clean_path(clean) != clean) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    check_clean(input);
    if (auto parts = vt::split_target(input)) {
        if (parts->path.empty() || parts->path.front() != '/') std::abort();
        if (auto decoded = vt::percent_decode(parts->path)) check_clean(*decoded);
    }
    std::string escaped = vt::escape_header_url(input);
    for (char c : escaped)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) std::abort();
    return 0;
}
