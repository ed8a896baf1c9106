// The real Vantorel.exe under Wine: it serves on 127.0.0.1:47813, refuses a
// foreign Host, hands over to a running instance and opens the app window
// with the five browser arguments. A fake browser stands in for Edge.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Program;
using vt::wine::wait_serving;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

constexpr std::uint16_t port = 47813;
const std::string host = "127.0.0.1:47813";

// False both when nothing answers and when the answer is not 204, so it also serves to show that
// the port is free.
bool ping_ok() {
    auto r = vt::testing::get(port, "/ping", host);
    return r.ok && r.status == 204;
}

// Each test gets a new object and a folder named after itself, so logs, profile and browser record
// are not shared. The port and the Wine prefix are.
class RealProgram : public ::testing::Test {
protected:
    const Wine& wine = Wine::get();
    fs::path dir, local, record;

    void SetUp() override {
        ASSERT_TRUE(wine.ok()) << wine.error;
        dir = wine.root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        local = dir / "Local App Data";
        record = dir / "browser-args";
        fs::create_directories(local);
        fs::create_directories(dir / "Program Files");
        // Edge where the first candidate looks for it.
        fs::path edge = dir / "Program Files (x86)" / "Microsoft" / "Edge" / "Application";
        fs::create_directories(edge);
        fs::copy_file(wine.exe("vt-fake-browser.exe"), edge / "msedge.exe");
        // A leftover instance would answer in place of the one under test, which would hand over
        // to it and end.
        ASSERT_FALSE(ping_ok()) << "something already answers on " << host;
    }
    // The program goes on serving after a test, so it is ended here to free the fixed port for the
    // next one.
    void TearDown() override { wine.end_all(); }

    // The name only picks the log file, so that two instances in one test do not share it. An
    // empty VT_NOOPEN is how a test asks for the window. "Program Files" stays empty, so the fake
    // Edge is found only under "Program Files (x86)".
    std::unique_ptr<Program> start(bool noopen, const std::string& name) {
        std::map<std::string, std::string> env = {
            {"LocalAppData", windows_path(local)},
            {"ProgramFiles(x86)", windows_path(dir / "Program Files (x86)")},
            {"ProgramFiles", windows_path(dir / "Program Files")},
            {"VT_FAKE_RECORD", windows_path(record)},
            {"VT_NOOPEN", noopen ? "1" : ""}};
        return std::make_unique<Program>(wine.exe("Vantorel.exe"), env, dir / (name + ".log"));
    }

    // The fake browser's arguments, once it has written them.
    std::optional<std::string> browser_args(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // The fake browser writes a ".part" file and then renames it, so once the record
            // exists it is complete and can be read at once.
            if (fs::exists(record)) return vt::testing::read_file(record);
            std::this_thread::sleep_for(25ms);
        }
        return std::nullopt;
    }
    // The fake browser ends every argument with a newline, the last one too. A path split at its
    // blanks would show up here as extra lines.
    std::string expected_args() const {
        return "--app=http://127.0.0.1:47813/vantorel/\n--user-data-dir=" + windows_path(local) +
               "\\Vantorel\n--no-first-run\n--no-default-browser-check\n--window-size=1400,900\n";
    }
};

TEST_F(RealProgram, ServesPingHomeAndRefusesAForeignHost) {
    auto first = start(true, "first");
    auto took = wait_serving(port);
    ASSERT_TRUE(took) << "Vantorel.exe did not answer /ping";
    std::cout << "[ info ] Wine prefix created in " << wine.prefix_creation.count()
              << " ms; Vantorel.exe start to first /ping answer: " << took->count() << " ms\n";

    auto home = vt::testing::get(port, "/vantorel/", host);
    ASSERT_TRUE(home.ok) << home.error;
    EXPECT_EQ(home.status, 200u);
    EXPECT_EQ(home.header("Content-Type").rfind("text/html", 0), 0u) << home.header("Content-Type");
    EXPECT_NE(home.body.find("<html"), std::string::npos);

    // Even names that lead to this machine are refused: "localhost" with the right port, and the
    // right address without its port.
    for (const std::string foreign : {"localhost:47813", "127.0.0.1", "evil.example:47813"}) {
        auto r = vt::testing::get(port, "/ping", foreign);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 403u) << foreign;
    }
    EXPECT_TRUE(first->running());
    EXPECT_FALSE(fs::exists(record)) << "VT_NOOPEN=1 still opened a window";
}

TEST_F(RealProgram, SecondInstanceHandsOverAndEndsWhileTheFirstServes) {
    auto first = start(true, "first");
    ASSERT_TRUE(wait_serving(port));
    // The hand-over opens the window whatever VT_NOOPEN says.
    auto second = start(true, "second");
    // An empty result, from a program still running at the limit, does not equal 0 and fails as
    // well.
    EXPECT_EQ(second->wait_exit(60s), std::optional<int>(0));
    auto args = browser_args(30s);
    ASSERT_TRUE(args) << "the second instance started no browser";
    // The profile folder holds blanks and still arrives as one argument.
    EXPECT_EQ(*args, expected_args());
    // Both instances have VT_NOOPEN=1 and only the second one hands over, so the window must not
    // have cost the first its place as server.
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(ping_ok());
}

TEST_F(RealProgram, OpensTheAppWindowWithoutVtNoopen) {
    auto first = start(false, "first");
    ASSERT_TRUE(wait_serving(port));
    auto args = browser_args(30s);
    ASSERT_TRUE(args) << "no browser was started";
    EXPECT_EQ(*args, expected_args());
    EXPECT_TRUE(first->running());
}

}  // namespace

namespace {

// The short-idle build (127.0.0.1:27827, 3 s idle limit, checked every
// second) ends itself with status 0 once nothing calls it.
TEST(IdleEnd, EndsWithStatus0AfterTheLastRequest) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path dir = wine.root / "idle";
    fs::create_directories(dir);
    Program program(wine.exe("vantorel-shortidle.exe"),
                    {{"LocalAppData", windows_path(dir)}, {"VT_NOOPEN", "1"}}, dir / "program.log");
    ASSERT_TRUE(wait_serving(27827)) << "vantorel-shortidle.exe did not answer /ping";
    // The last answered ping starts the idle time, and nothing may call the port from here on, as
    // a request would put off the end. The 60 s leave ample room over the 3 s limit, and status 0
    // tells a normal end from a crash.
    EXPECT_EQ(program.wait_exit(60s), std::optional<int>(0));
    wine.end_all();
}

}  // namespace
