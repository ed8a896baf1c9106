// The browser launcher `open`: starts the app window, Edge or Chrome in app
// mode with a profile of its own, else the system's default browser.
// The choice of program is a pure function of the environment and a file
// test, so both platforms' rules are testable anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.hpp"

namespace vt {

struct LaunchCommand {
    std::string program;            // path, or a name found on the search path
    std::vector<std::string> args;  // arguments after the program name
};

using EnvLookup = std::function<std::string(std::string_view name)>;  // "" when unset
using ExistsTest = std::function<bool(const std::string& path)>;

// The five browser arguments.
std::vector<std::string> browser_arguments(const std::string& app_address,
                                           const std::string& profile_folder);

// Windows rules: the candidates that count (root set, file present) in order,
// then the rundll32 fallback, always last.
std::vector<LaunchCommand> windows_launch_plan(const EnvLookup& env, const ExistsTest& exists,
                                               const std::string& app_address,
                                               const std::string& profile_folder);

// Linux rules: the first of the four browser names found in a PATH folder
// with the five arguments, then xdg-open with the address, always last.
std::vector<LaunchCommand> linux_launch_plan(const EnvLookup& env, const ExistsTest& executable,
                                             const std::string& app_address,
                                             const std::string& profile_folder);

// Platform layer: this system's plan, and starting one command detached.
std::vector<LaunchCommand> platform_launch_plan(const std::string& app_address,
                                                const std::string& profile_folder);
bool start_detached(const LaunchCommand& command);

// Start the first command of the plan that starts; the fallback's outcome is ignored.
void open(const std::string& app_address, const std::string& profile_folder);

}  // namespace vt
