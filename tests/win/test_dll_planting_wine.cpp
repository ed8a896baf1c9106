// DLL planting: a program run from a folder that also holds DLLs named like
// system DLLs must load none of them. The import table names known DLLs
// only (the others are delay-loaded after the entry point limits the search
// to the system folder), and under Wine with native DLLs preferred, planted
// mswsock.dll and winhttp.dll beside the program never run, while they do
// run beside a program that imports mswsock.dll the ordinary way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>
#include <set>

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

TEST(DllPlanting, PlantedDllsBesideTheProgramNeverRun) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    Fixture fixture(27834);
    ASSERT_TRUE(fixture.running());
    const fs::path downloads = wine.root / "planting" / "Downloads";
    fs::create_directories(downloads);
    for (const char* name : {"vantorel-wine.exe", "vt-plain-import.exe"})
        fs::copy_file(wine.exe(name), downloads / name, fs::copy_options::overwrite_existing);
    for (const char* name : {"mswsock.dll", "winhttp.dll"})
        fs::copy_file(wine.exe("vt-planted.dll"), downloads / name, fs::copy_options::overwrite_existing);
    // Native DLLs first for these two programs, as on Windows.
    const std::string app_defaults = "HKCU\\Software\\Wine\\AppDefaults\\";
    for (const char* exe : {"vantorel-wine.exe", "vt-plain-import.exe"})
        for (const char* dll : {"mswsock", "winhttp"})
            ASSERT_TRUE(wine.reg({"add", app_defaults + exe + "\\DllOverrides", "/v", dll, "/d", "native,builtin", "/f"}));
    std::map<std::string, std::string> env = {{"LocalAppData", windows_path(wine.root / "planting")},
                                              {"VT_NOOPEN", "1"}};

    // The ordinary import takes the planted file: this Wine shows planting.
    {
        Program plain(downloads / "vt-plain-import.exe", env, wine.root / "planting" / "plain.log");
        ASSERT_TRUE(plain.wait_exit(120s));
        ASSERT_EQ(marks(downloads), std::set<std::string>{"mswsock.dll.ran"})
            << "the planted DLL did not run beside an ordinary import: this Wine cannot show planting";
        for (const auto& entry : fs::directory_iterator(downloads))
            if (entry.path().extension() == ".ran") fs::remove(entry.path());
    }

    Program program(downloads / "vantorel-wine.exe", env, wine.root / "planting" / "program.log");
    ASSERT_TRUE(vt::wine::wait_serving(27833)) << "vantorel-wine.exe did not answer /ping";
    // An accepted connection (mswsock) and a fetch (winhttp) have happened.
    auto r = vt::testing::get(27833, "/vantorel/proxy.php?k=kp", "127.0.0.1:27833");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200u) << "the system's WinHTTP should have served the fetch";
    EXPECT_EQ(marks(downloads), std::set<std::string>{}) << "a planted DLL ran";
    wine.end_all();
    for (const char* exe : {"vantorel-wine.exe", "vt-plain-import.exe"})
        wine.reg({"delete", app_defaults + exe, "/f"});
}

}  // namespace
