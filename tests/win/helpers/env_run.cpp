// Test helper for Wine: starts a program with environment variables set by
// a Windows parent, waits for it and ends with its exit status.
//
//   vt-env-run.exe NAME=VALUE ... -- program.exe
//
// Wine builds the environment of a program started from Linux out of its
// registry, which overrides LocalAppData and ProgramFiles; a program started
// by a Windows process inherits its parent's environment unchanged.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    for (; i < argc && std::wcscmp(argv[i], L"--") != 0; ++i) {
        std::wstring pair = argv[i];
        auto eq = pair.find(L'=', 1);  // a name may start with "=" on Windows, ours never do
        if (eq == std::wstring::npos) return 120;
        std::wstring name = pair.substr(0, eq), value = pair.substr(eq + 1);
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    if (i + 1 >= argc) return 121;
    std::wstring program = argv[i + 1];
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return 122;
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = 123;
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    return static_cast<int>(status);
}
