// Candidate selection for both platforms, and open().
#include "launcher.hpp"

namespace vt {

// Works out which commands could show the app, in order of preference, and starts the first that
// will. Each plan puts the browsers it finds ahead of a system opener, and open walks the plan
// until start_detached reports success. Environment lookups and file tests come in as functions,
// so both plan builders depend only on their arguments. Browsers get an app window and a profile
// folder through the arguments built here; the opener is given the address but no profile.
std::vector<std::string> browser_arguments(const std::string& app_address,
                                           const std::string& profile_folder) {
    return {"--app=" + app_address, "--user-data-dir=" + profile_folder, "--no-first-run",
            "--no-default-browser-check", "--window-size=1400,900"};
}

namespace {

// Join by Windows rules: one backslash between root and the relative path.
std::string windows_join(std::string root, std::string_view rel) {
    while (root.size() > 1 && (root.back() == '\\' || root.back() == '/') &&
           !(root.size() == 3 && root[1] == ':'))
        root.pop_back();
    if (!root.empty() && root.back() != '\\' && root.back() != '/') root.push_back('\\');
    root.append(rel);
    return root;
}

}  // namespace

std::vector<LaunchCommand> windows_launch_plan(const EnvLookup& env, const ExistsTest& exists,
                                               const std::string& app_address,
                                               const std::string& profile_folder) {
    static constexpr std::string_view roots[] = {"ProgramFiles(x86)", "ProgramFiles",
                                                 "LocalAppData"};
    static constexpr std::string_view browsers[] = {"Microsoft\\Edge\\Application\\msedge.exe",
                                                    "Google\\Chrome\\Application\\chrome.exe"};
    std::vector<LaunchCommand> plan;
    // Both browsers are tried under one root before the next root, giving up to six entries ahead
    // of the fallback.
    for (auto root : roots) {
        std::string value = env(root);
        // An empty root would turn the joined path into one relative to the working folder.
        if (value.empty()) continue;
        for (auto browser : browsers) {
            std::string path = windows_join(value, browser);
            if (exists(path)) plan.push_back({path, browser_arguments(app_address, profile_folder)});
        }
    }
    // Added without an existence test, so the plan is never empty.
    plan.push_back({"rundll32", {"url.dll,FileProtocolHandler", app_address}});
    return plan;
}

std::vector<LaunchCommand> linux_launch_plan(const EnvLookup& env, const ExistsTest& executable,
                                             const std::string& app_address,
                                             const std::string& profile_folder) {
    static constexpr std::string_view names[] = {"microsoft-edge", "google-chrome", "chromium",
                                                 "chromium-browser"};
    std::vector<std::string> folders;
    std::string path = env("PATH");
    // The <= lets a trailing colon yield its empty entry: "/usr/bin:" has size 9, and the second
    // round starts at 9 and adds the dot.
    for (std::size_t start = 0; start <= path.size();) {
        auto colon = path.find(':', start);
        if (colon == std::string::npos) colon = path.size();
        // An empty PATH entry means the working folder.
        std::string folder = path.substr(start, colon - start);
        folders.push_back(folder.empty() ? "." : folder);
        start = colon + 1;
    }
    std::vector<LaunchCommand> plan;
    auto find = [&](std::string_view name) -> std::string {
        // An empty PATH still yields one folder, the dot, from the loop above; this test keeps it
        // from being searched.
        if (path.empty()) return {};
        for (const auto& folder : folders) {
            std::string candidate = folder + "/" + std::string(name);
            if (executable(candidate)) return candidate;
        }
        return {};
    };
    // Names outrank folders: microsoft-edge late in PATH beats google-chrome early in it. Only the
    // first hit is planned, unlike on Windows.
    for (auto name : names) {
        std::string found = find(name);
        if (!found.empty()) {
            plan.push_back({found, browser_arguments(app_address, profile_folder)});
            break;
        }
    }
    std::string xdg = find("xdg-open");
    // With no hit the bare name is kept, so the plan still ends in an opener for start_detached to
    // try.
    plan.push_back({xdg.empty() ? "xdg-open" : xdg, {app_address}});
    return plan;
}

void open(const std::string& app_address, const std::string& profile_folder) {
    auto plan = platform_launch_plan(app_address, profile_folder);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // When no command starts, the loop just runs out and the caller is not told.
        if (start_detached(plan[i])) return;
    }
}

}  // namespace vt
