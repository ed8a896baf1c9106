// Whole-file replacement on Windows: a uniquely named file beside the target,
// written and flushed, then moved over it with MoveFileExW. A reader that has
// the old file open (without delete sharing) makes the move fail with a
// sharing violation for a moment; the move is tried again briefly then.
#include <windows.h>

#include <atomic>
#include <string>

#include "replace_file.hpp"
#include "wide_text.hpp"

namespace vt {
namespace {

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool transient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// About two seconds in all, in growing steps.
bool move_over(const std::wstring& from, const std::wstring& to) {
    DWORD wait_ms = 10;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (attempt == 10 || !transient(GetLastError())) return false;
        Sleep(wait_ms);
        if (wait_ms < 320) wait_ms *= 2;
    }
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned long> counter{0};
    // Unique per process and call, so concurrent writers never share a temp file.
    std::wstring target = widen(path);
    std::wstring temp = target + L".tmp." + std::to_wstring(GetCurrentProcessId()) + L"." +
                        std::to_wstring(counter++);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = write_all(file, bytes) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (ok && move_over(temp, target)) return true;
    DeleteFileW(temp.c_str());
    return false;
}

}  // namespace vt
