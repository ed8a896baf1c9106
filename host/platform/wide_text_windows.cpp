// UTF-8 and UTF-16 conversion and environment look-up on Windows.
#include <windows.h>

#include "wide_text.hpp"

namespace vt {

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    // The length is passed explicitly, so text needs no terminator and n counts none; with flags
    // 0, malformed UTF-8 becomes U+FFFD instead of failing.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    // First call only measures: "é" is one UTF-16 unit but gives n = 2. CP_UTF8 requires the last
    // two arguments to be null.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string environment_value(std::string_view name) {
    std::wstring wname = widen(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return {};
    // Here n includes the terminator: "abc" gives 4, the second call returns 3, and resize drops
    // the extra character.
    std::wstring value(n, L'\0');
    // The value may change between the two calls; a second miss counts as unset.
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    // A value that has grown returns its needed size, above value.size().
    if (n == 0 || n >= value.size() + 1) return {};
    value.resize(n);
    return narrow(value);
}

}  // namespace vt
