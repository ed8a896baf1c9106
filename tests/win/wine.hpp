// Running the Windows program under Wine in the tests: one temporary Wine
// prefix for the whole run (created inside the run's time), programs started
// through the env-run helper so that they get the environment the test
// gives, and the fixture upstream server on the Wine builds' fixed port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt::wine {

namespace fs = std::filesystem;

// The run's Wine: the wine program, the prefix and the Windows build folder.
struct Wine {
    std::string error;           // why Wine cannot be used; empty when it can
    std::string wine;            // path of the wine program
    std::string wineserver;      // path of the wineserver program
    fs::path root;               // temporary folder of the run
    fs::path prefix;             // WINEPREFIX, inside root
    fs::path build;              // the Windows build folder
    std::chrono::milliseconds prefix_creation{0};

    // The one instance; its prefix is made on first use.
    static Wine& get();
    bool ok() const { return error.empty(); }
    fs::path exe(const std::string& name) const { return build / name; }

    // End every process in the prefix (all were started by this run) and its
    // wineserver; the next start brings a new wineserver up.
    void end_all() const;
    // Remove the prefix and the run's folder.
    void remove() const;
    // Run "wine reg" with the arguments ("add KEY /v NAME ... /f", "delete KEY /f");
    // true when it ended with status 0.
    bool reg(const std::vector<std::string>& args) const;
};

// The user's system proxy settings as the settings dialog stores them
// (HKCU ...\Internet Settings\Connections, DefaultConnectionSettings): the
// "wine reg" arguments that store the flags (below), the static proxy list,
// its bypass list and a configuration script's address, or that remove them.
constexpr std::uint32_t direct = 1, use_proxy = 2, use_script = 4, detect = 8;
std::vector<std::string> store_proxy_settings(std::uint32_t flags, const std::string& proxy,
                                              const std::string& bypass = "", const std::string& script = "");
std::vector<std::string> forget_proxy_settings();

// "Z:\..." for a Linux path, as Wine maps the root folder.
std::string windows_path(const fs::path& path);

// Poll /ping on 127.0.0.1:port until it answers 204: the time that took, or nothing when it
// did not within the limit (the first start under Wine is slow).
std::optional<std::chrono::milliseconds> wait_serving(std::uint16_t port,
                                                      std::chrono::milliseconds limit = std::chrono::seconds(120));

// A Windows program started under Wine with the given environment.
class Program {
public:
    Program(const fs::path& exe, const std::map<std::string, std::string>& env, const fs::path& log);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status once it has ended within the wait, else nothing.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    bool running() { return !wait_exit(std::chrono::milliseconds(0)); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The fixture upstream server on a fixed port, ended when the object goes.
class Fixture {
public:
    explicit Fixture(std::uint16_t port);
    // Also HTTPS on tls_port with the certificate and key.
    Fixture(std::uint16_t port, std::uint16_t tls_port, const std::string& cert, const std::string& key);
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    bool running() const { return running_; }
    std::string control(const std::string& target);  // "/__ctl/..." reply body
    int count(const std::string& path);
    std::string last_headers(const std::string& path);

private:
    pid_t pid_ = -1;
    std::uint16_t port_;
    bool running_ = false;
};

}  // namespace vt::wine
