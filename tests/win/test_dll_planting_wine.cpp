// DLL planting: a program run from a folder that also holds DLLs named like
// system DLLs must load none of them. The import table names known DLLs
// only (the others are delay-loaded after the entry point limits the search
// to the system folder), and under Wine with native DLLs preferred, DLLs
// planted beside the program under the names of the DLLs that the program
// and its system DLLs load (WINHTTP, CRYPT32 and their own delay-loads
// among them) never run while it serves and fetches, directly, through a
// proxy and over TLS through a CONNECT proxy; while one does run beside a
// program that imports mswsock.dll the ordinary way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>
#include <set>

#include "connect_proxy.hpp"
#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

// The marks planted DLLs have left in a folder ("<name as loaded>.ran"; the
// loader's spelling of the name, so compared without case).
std::set<std::string> marks(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.size() > 4 && name.ends_with(".ran")) found.insert(name);
    }
    return found;
}

// The DLL names of a PE file's import table, as objdump reads them.
std::set<std::string> imported_dlls(const fs::path& exe, std::string& listing) {
    std::set<std::string> names;
    std::string command = "x86_64-w64-mingw32-objdump -p '" + exe.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return names;
    char line[4096];
    const std::regex dll(R"(^\s*DLL Name: (\S+))");
    while (std::fgets(line, sizeof line, p)) {
        std::cmatch m;
        if (std::regex_search(line, m, dll)) {
            std::string name = m[1];
            listing += name + "\n";
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            names.insert(name);
        }
    }
    ::pclose(p);
    return names;
}

TEST(DllPlanting, TheImportTableNamesKnownDllsOnly) {
    // Known DLLs: Windows maps them from the system folder whatever the search order.
    const std::set<std::string> known = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll"};
    for (const char* exe : {"Vantorel.exe", "vantorel-wine.exe"}) {
        std::string listing;
        auto names = imported_dlls(fs::path(VT_WINDOWS_BUILD_DIR) / exe, listing);
        ASSERT_FALSE(names.empty()) << "no import table read from " << exe
                                    << " (is x86_64-w64-mingw32-objdump installed?)";
        std::cout << "[ info ] " << exe << " imports:\n" << listing;
        for (const auto& name : names) EXPECT_TRUE(known.count(name)) << exe << " imports " << name;
        EXPECT_TRUE(names.count("kernel32.dll"));
    }
}

// The names planted beside the programs.
const std::vector<std::string> planted_names = {
    "mswsock.dll", "winhttp.dll", "iphlpapi.dll", "dnsapi.dll", "bcrypt.dll",   "secur32.dll",
    "crypt32.dll", "ncrypt.dll",  "userenv.dll",  "version.dll", "dwmapi.dll",  "uxtheme.dll",
    "cryptbase.dll", "jsproxy.dll", "netapi32.dll", "kerberos.dll", "msv1_0.dll", "schannel.dll", "rsaenh.dll"};

TEST(DllPlanting, PlantedDllsBesideTheProgramNeverRun) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path downloads = wine.root / "planting" / "Downloads";
    fs::create_directories(downloads);
    // HTTPS with a certificate of a CA of its own, which the prefix does not
    // trust: the handshake and the certificate check run, the fetch fails.
    vt::testing::TestCerts certs = vt::testing::make_test_certs((wine.root / "planting").string());
    ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
    Fixture fixture(27834, 27837, certs.server_cert, certs.server_key);
    ASSERT_TRUE(fixture.running());
    vt::wine::ConnectProxy tunnel(27838, 27837);
    ASSERT_TRUE(tunnel.ok()) << "port 27838 is taken";
    struct Case {
        std::string exe;
        std::uint16_t port;
        std::map<std::string, std::string> env;
        unsigned status;  // of the fetch
    };
    const std::vector<Case> cases = {
        {"vantorel-wine.exe", 27833, {}, 200},
        // Sources that only the proxy reaches.
        {"vantorel-wineproxy.exe", 27835, {{"HTTP_PROXY", "http://127.0.0.1:27834"}}, 200},
        {"vantorel-winetls.exe", 27839, {{"HTTPS_PROXY", "http://127.0.0.1:27838"}}, 502},
    };
    std::vector<std::string> exes = {"vt-plain-import.exe"};
    for (const auto& c : cases) exes.push_back(c.exe);
    for (const auto& name : exes) fs::copy_file(wine.exe(name), downloads / name, fs::copy_options::overwrite_existing);
    for (const auto& name : planted_names)
        fs::copy_file(wine.exe("vt-planted.dll"), downloads / name, fs::copy_options::overwrite_existing);
    // Native DLLs first for these programs, as on Windows.
    const std::string app_defaults = "HKCU\\Software\\Wine\\AppDefaults\\";
    for (const auto& exe : exes)
        for (const auto& dll : planted_names)
            ASSERT_TRUE(wine.reg({"add", app_defaults + exe + "\\DllOverrides", "/v", dll.substr(0, dll.size() - 4),
                                  "/d", "native,builtin", "/f"}));
    std::map<std::string, std::string> env = {{"LocalAppData", windows_path(wine.root / "planting")},
                                              {"VT_NOOPEN", "1"}};
    auto clear_marks = [&] {
        for (const auto& entry : fs::directory_iterator(downloads))
            if (entry.path().extension() == ".ran") fs::remove(entry.path());
    };

    // The ordinary import takes the planted file: this Wine shows planting.
    {
        Program plain(downloads / "vt-plain-import.exe", env, wine.root / "planting" / "plain.log");
        ASSERT_TRUE(plain.wait_exit(120s));
        ASSERT_EQ(marks(downloads), std::set<std::string>{"mswsock.dll.ran"})
            << "the planted DLL did not run beside an ordinary import: this Wine cannot show planting";
        clear_marks();
    }

    for (const auto& c : cases) {
        auto with = env;
        with.insert(c.env.begin(), c.env.end());
        Program program(downloads / c.exe, with, wine.root / "planting" / (c.exe + ".log"));
        const std::string host = "127.0.0.1:" + std::to_string(c.port);
        ASSERT_TRUE(vt::wine::wait_serving(c.port)) << c.exe << " did not answer /ping";
        // An accepted connection (mswsock) and a fetch (winhttp and what it loads) have happened.
        auto r = vt::testing::get(c.port, "/vantorel/proxy.php?k=kp", host);
        EXPECT_TRUE(r.ok) << c.exe << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.exe << ": the system's WinHTTP should have answered the fetch";
        auto ping = vt::testing::get(c.port, "/ping", host);
        EXPECT_TRUE(ping.ok && ping.status == 204) << c.exe << " no longer serves after the fetch";
        EXPECT_TRUE(program.running()) << c.exe << " ended";
        EXPECT_EQ(marks(downloads), std::set<std::string>{}) << c.exe << ": a planted DLL ran";
        clear_marks();
        wine.end_all();
    }
    for (const auto& exe : exes) wine.reg({"delete", app_defaults + exe, "/f"});
}

}  // namespace
