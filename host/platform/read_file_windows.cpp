// Reading a whole file on Windows. While MoveFileExW puts a new file in its
// place, opening it fails for a moment with a sharing violation (or access
// denied while the old one is being deleted); the open is tried again
// briefly then. Delete sharing lets a replacement proceed while we read.
#include <windows.h>

#include "read_file.hpp"
#include "wide_text.hpp"

namespace vt {
namespace {

HANDLE open_for_reading(const std::wstring& path) {
    DWORD wait_ms = 5;
    for (int attempt = 0;; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        DWORD error = GetLastError();
        bool transient = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                         error == ERROR_LOCK_VIOLATION;
        if (!transient || attempt == 10) return INVALID_HANDLE_VALUE;
        Sleep(wait_ms);
        if (wait_ms < 320) wait_ms *= 2;
    }
}

}  // namespace

std::optional<std::string> read_file(const std::string& path) {
    HANDLE file = open_for_reading(widen(path));
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    bool ok = true;
    while (true) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace vt
