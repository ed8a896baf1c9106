// Windows launcher layer: the environment and file test for the candidate
// rules, and a detached start with CreateProcessW, the arguments quoted by
// the rules that the child's command-line parser undoes.
#include <windows.h>

#include <string>

#include "../launcher.hpp"
#include "../windows_command_line.hpp"
#include "wide_text.hpp"

namespace vt {

namespace {

bool path_exists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// rundll32 from the system folder, so that a file of that name beside the
// program or in the working folder is never started instead.
std::string system_rundll32() {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "rundll32";
    std::string path = narrow(std::wstring_view(folder, n)) + "\\rundll32.exe";
    return path_exists(path) ? path : "rundll32";
}

std::string env_value(std::string_view name) { return environment_value(name); }

}  // namespace

std::vector<LaunchCommand> platform_launch_plan(const std::string& app_address,
                                                const std::string& profile_folder) {
    auto plan = windows_launch_plan(env_value, path_exists, app_address, profile_folder);
    plan.back().program = system_rundll32();
    return plan;
}

bool start_detached(const LaunchCommand& command) {
    std::wstring program = widen(command.program);
    std::wstring line = widen(windows_command_line(command.program, command.args));
    // A full path is started as it is; a bare name is found on the search path.
    bool has_path = command.program.find_first_of("\\/") != std::string::npos;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No handles are inherited: the browser must never hold the listening port.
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
