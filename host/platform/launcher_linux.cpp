// Linux launcher layer: PATH search and a detached start with posix_spawn in
// a session of its own, output sent to /dev/null, reaped by a small thread.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "../launcher.hpp"

extern char** environ;

namespace vt {

namespace {

std::string env_value(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? v : "";
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<LaunchCommand> platform_launch_plan(const std::string& app_address,
                                                const std::string& profile_folder) {
    return linux_launch_plan(env_value, is_executable_file, app_address, profile_folder);
}

bool start_detached(const LaunchCommand& command) {
    std::vector<std::string> argv_text;
    argv_text.push_back(command.program);
    for (const auto& a : command.args) argv_text.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A session of its own, so the browser outlives the host and its terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, command.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    // Reap it whenever it ends; nothing waits for it.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace vt
