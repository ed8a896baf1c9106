// Windows launcher layer: the environment and file test for the candidate
// rules, and a detached start with CreateProcessW, arguments quoted by the
// rules that CommandLineToArgvW undoes.
#include <windows.h>

#include <string>

#include "../launcher.hpp"

namespace vt {

namespace {

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string env_value(std::string_view name) {
    std::wstring wname = widen(std::string(name));
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return narrow(value);
}

bool path_exists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One argument quoted so that the child's command-line parser gives it back whole.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += arg[i];
    }
    line += L'"';
}

}  // namespace

std::vector<LaunchCommand> platform_launch_plan(const std::string& app_address,
                                                const std::string& profile_folder) {
    return windows_launch_plan(env_value, path_exists, app_address, profile_folder);
}

bool start_detached(const LaunchCommand& command) {
    std::wstring program = widen(command.program);
    std::wstring line;
    append_quoted(line, program);
    for (const auto& arg : command.args) {
        line += L' ';
        append_quoted(line, widen(arg));
    }
    // A full path is started as it is; a bare name is found on the search path.
    bool has_path = command.program.find_first_of("\\/") != std::string::npos;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    BOOL ok = CreateProcessW(has_path ? program.c_str() : nullptr, line.data(), nullptr, nullptr,
                             FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                             &startup, &info);
    if (!ok) return false;
    // Nothing waits for it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace vt
