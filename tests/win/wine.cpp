// Wine prefix, programs and fixture for the Windows program's tests.
#include "wine.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "http_client.hpp"

namespace vt::wine {
namespace {

using namespace std::chrono_literals;

// Runs the Wine side of the tests with plain child processes. The first call of Wine::get() finds
// the tools, checks the build folder and creates a temporary prefix, which later calls share; a
// failed step is kept as text in error. Wine commands go through spawn(), which sets up the
// environment in the child, and are collected with a time limit. Program hands its variables to a
// helper inside Wine, while Fixture starts a Node server directly and counts as running once that
// has printed its first line.
std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The environment of every Wine process of the run: its own prefix, no
// debug output, no display (nothing may open a window), no Gecko or Mono
// installers, no menu entries, no hand-over of web addresses to a Linux
// browser, and no outgoing proxy from the machine.
void wine_environment(const Wine& w) {
    ::setenv("WINEPREFIX", w.prefix.c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe,winebrowser.exe=d", 1);
    // This runs in the forked child, so the test process keeps its own variables. A test that
    // wants one of these set passes it to Program, whose helper receives it as an argument.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY",
                             "https_proxy", "NO_PROXY", "no_proxy", "VT_NOOPEN"})
        ::unsetenv(name);
}

// Start argv with the Wine environment, output to log; the child's id.
pid_t spawn(const Wine& w, const std::vector<std::string>& args, const fs::path& log) {
    // Text still buffered at the fork would exist in both processes, and the child's freopen()
    // would write it out a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0) {
        wine_environment(w);
        // Append mode lets several commands share one log, as the two wineserver calls of
        // end_all() do.
        std::freopen(log.c_str(), "a", stdout);
        std::freopen(log.c_str(), "a", stderr);
        std::vector<char*> argv;
        // execv() takes pointers to writable characters, so they point into a copy that lives
        // until the program is replaced.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Wait for a child within the limit; its status, or nothing (and it is ended).
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        int st = 0;
        // With WNOHANG the call returns 0 while the child still runs. A child ended by a signal is
        // reported as 128 plus its number, so SIGKILL (9) gives 137 and can't be taken for a clean
        // exit.
        if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

Wine make() {
    Wine w;
    w.build = VT_WINDOWS_BUILD_DIR;
    w.wine = find_on_path("wine");
    if (w.wine.empty()) w.wine = find_on_path("wine64");
    w.wineserver = find_on_path("wineserver");
    if (w.wine.empty() || w.wineserver.empty()) {
        w.error = "wine is not installed (Debian packages wine and wine64; tools/setup.sh installs them)";
        return w;
    }
    for (const char* exe : {"Vantorel.exe", "vt-desktop.exe", "vantorel-wine.exe", "vantorel-wineproxy.exe",
                            "vantorel-shortidle.exe", "vt-env-run.exe", "vt-fake-browser.exe",
                            "vt-plain-import.exe", "vt-planted.dll", "vt-resources.exe", "vt-trust-ca.exe",
                            "vantorel-winetls.exe"}) {
        if (!fs::exists(w.build / exe)) {
            w.error = (w.build / exe).string() + " is missing: build the Windows program with tools/build-windows.sh";
            return w;
        }
    }
    std::string tmpl = (fs::temp_directory_path() / "vt-wine-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        w.error = "cannot make a temporary folder";
        return w;
    }
    w.root = buf.data();
    w.prefix = w.root / "prefix";
    // Create the prefix now, inside the tests' own time.
    auto started = std::chrono::steady_clock::now();
    pid_t pid = spawn(w, {w.wine, "wineboot", "--init"}, w.root / "wineboot.log");
    auto status = wait_child(pid, 300s);
    w.prefix_creation = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (status != 0 || !fs::exists(w.prefix / "drive_c" / "windows")) {
        w.error = "wine could not create a prefix; see " + (w.root / "wineboot.log").string();
        return w;
    }
    // Windows without a display: Wine's null graphics driver, so that the
    // programs' hidden windows, menus and message boxes exist and take
    // messages; and no crash dialog, which would now wait for a click, so
    // that a program that crashes ends.
    if (!w.reg({"add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"}) ||
        !w.reg({"add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"})) {
        w.error = "wine could not set up its display settings; see " + (w.root / "reg.log").string();
        return w;
    }
    // The desktop process that prefix creation left running chose its driver
    // before: end it, then bring the desktop up once with the null driver,
    // before the tests' programs make windows at the same moment.
    w.end_all();
    const fs::path settled = w.root / "desktop-window";
    pid = spawn(w, {"/usr/bin/env", "VT_DESKTOP=window", "VT_DESKTOP_RECORD=" + windows_path(settled), w.wine,
                    windows_path(w.build / "vt-desktop.exe")}, w.root / "desktop.log");
    if (wait_child(pid, 120s) != 0) {
        w.error = "wine could not make a window with its null graphics driver; see " + (w.root / "desktop.log").string();
        return w;
    }
    return w;
}

}  // namespace

Wine& Wine::get() {
    // Built once, on the first call. A failed setup is kept as well and not tried again, so later
    // tests see the same error.
    static Wine w = make();
    return w;
}

void Wine::end_all() const {
    if (!ok()) return;
    // The first call kills the server and its processes, the second waits until the server is
    // gone. Without the wait, a following start could still meet the old server or an occupied
    // port.
    pid_t pid = spawn(*this, {wineserver, "-k"}, root / "wineserver.log");
    wait_child(pid, 30s);
    pid = spawn(*this, {wineserver, "-w"}, root / "wineserver.log");
    wait_child(pid, 30s);
}

void Wine::remove() const {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing.
    if (!root.empty()) fs::remove_all(root, ec);
}

bool Wine::reg(const std::vector<std::string>& args) const {
    if (!ok()) return false;
    std::vector<std::string> command = {wine, "reg"};
    command.insert(command.end(), args.begin(), args.end());
    return wait_child(spawn(*this, command, root / "reg.log"), 120s) == 0;
}

std::optional<std::chrono::milliseconds> wait_serving(std::uint16_t port, std::chrono::milliseconds limit) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The request comes before the limit check, so even a zero limit makes one attempt. A
        // refused connection or another status only leads to the next try.
        auto r = vt::testing::get(port, "/ping", host);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (r.ok && r.status == 204) return took;
        if (took >= limit) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

namespace {

const std::string connections_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

}  // namespace

// The value: a header (format 0x46, a change count, the flags), then the
// proxy list, the bypass list and the script address, each as a length and
// its bytes, then fields unused here; as hexadecimal text for reg.exe.
std::vector<std::string> store_proxy_settings(std::uint32_t flags, const std::string& proxy, const std::string& bypass,
                                              const std::string& script) {
    std::string hex;
    auto byte = [&hex](unsigned v) {
        const char* digits = "0123456789abcdef";
        hex += digits[(v >> 4) & 15];
        hex += digits[v & 15];
    };
    auto dword = [&](std::uint32_t v) {
        // The low byte goes first: the flags direct and use_proxy together are 3 and become
        // "03000000".
        for (int i = 0; i < 4; ++i, v >>= 8) byte(v & 0xff);
    };
    auto text = [&](const std::string& t) {
        // There is no terminating zero, only the length in front: "abc" becomes "03000000616263",
        // and an empty text is just "00000000".
        dword(static_cast<std::uint32_t>(t.size()));
        for (unsigned char c : t) byte(c);
    };
    dword(0x46);
    dword(0);
    dword(flags);
    text(proxy);
    text(bypass);
    text(script);
    for (int i = 0; i < 8; ++i) dword(0);
    // With /f an existing value is overwritten without a question, which nobody could answer here.
    return {"add", connections_key, "/v", "DefaultConnectionSettings", "/t", "REG_BINARY", "/d", hex, "/f"};
}

// Removes the one value and leaves the key in place.
std::vector<std::string> forget_proxy_settings() {
    return {"delete", connections_key, "/v", "DefaultConnectionSettings", "/f"};
}

// Makes the path absolute first, as a drive letter needs a full path after it: /tmp/a becomes
// Z:\tmp\a.
std::string windows_path(const fs::path& path) {
    std::string p = fs::absolute(path).string();
    for (char& c : p)
        if (c == '/') c = '\\';
    return "Z:" + p;
}

// The helper's arguments are NAME=value pairs, then "--", then the program's path. The constructor
// doesn't wait for the start, so callers follow it with wait_serving() or wait_exit().
Program::Program(const fs::path& exe, const std::map<std::string, std::string>& env, const fs::path& log) {
    const Wine& w = Wine::get();
    std::vector<std::string> args = {w.wine, windows_path(w.exe("vt-env-run.exe"))};
    for (const auto& [name, value] : env) args.push_back(name + "=" + value);
    args.push_back("--");
    args.push_back(windows_path(exe));
    pid_ = spawn(w, args, log);
}

Program::~Program() {
    // The program itself is ended with the prefix's processes (Wine::end_all);
    // here only the wine process of the helper is collected.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The child is polled before the time is checked, so a limit of 0, as running() uses, still
// notices an exit. A child can be collected only once, so its status is kept for later calls and
// tells the destructor to leave the process id alone.
std::optional<int> Program::wait_exit(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        else if (std::chrono::steady_clock::now() >= until) break;
        else std::this_thread::sleep_for(20ms);
    }
    return status_;
}

Fixture::Fixture(std::uint16_t port) : Fixture(port, 0, {}, {}) {}

Fixture::Fixture(std::uint16_t port, std::uint16_t tls_port, const std::string& cert, const std::string& key)
    : port_(port) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> args = {"node", std::string(VT_SOURCE_DIR) + "/tests/fixture/upstream.js", "--port",
                                     std::to_string(port_)};
    if (tls_port != 0) args.insert(args.end(), {"--tls-port", std::to_string(tls_port), "--cert", cert, "--key", key});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp("node", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // It prints one line once it listens.
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    // If the server exits before printing, its end of the pipe closes, poll() wakes up and read()
    // returns 0, so running_ becomes false without the full 15 seconds of waiting.
    running_ = pid_ > 0 && ::poll(&p, 1, 15000) > 0 && ::read(out[0], &c, 1) == 1 && c == '{';
    ::close(out[0]);
}

Fixture::~Fixture() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string Fixture::control(const std::string& target) {
    auto r = vt::testing::get(port_, target, "127.0.0.1:" + std::to_string(port_));
    return r.ok ? r.body : "error: " + r.error;
}

// atoi() reads the leading digits of the reply and gives 0 for text without any, which includes
// the "error: " text of control().
int Fixture::count(const std::string& path) { return std::atoi(control("/__ctl/count?path=" + path).c_str()); }

std::string Fixture::last_headers(const std::string& path) { return control("/__ctl/last?path=" + path); }


}  // namespace vt::wine
