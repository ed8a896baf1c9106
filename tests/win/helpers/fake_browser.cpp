// Test helper for Wine: stands in for a browser. Writes the arguments it
// received, as the C runtime split them, one per line in UTF-8, to the file
// that VT_FAKE_RECORD names (written beside it, then moved into place).
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t record[32768];
    DWORD n = GetEnvironmentVariableW(L"VT_FAKE_RECORD", record, 32768);
    if (n == 0 || n >= 32768) return 1;
    std::string text;
    for (int i = 1; i < argc; ++i) text += utf8(argv[i]) + "\n";
    std::wstring part = std::wstring(record) + L".part";
    HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    return MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}
