// The real Vantorel.exe under Wine: it serves on 127.0.0.1:47813, refuses a
// foreign Host, hands over to a running instance, opens the app window with
// the five browser arguments, shows its notification-area icon, whose menu
// opens the window and quits, and says in a message box that another
// program holds the port. A fake browser stands in for Edge; the desktop
// helper plays the notification area and the user who reads the box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <regex>
#include <thread>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "loopback_server.hpp"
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
            if (fs::exists(record)) return vt::testing::read_file(record);
            std::this_thread::sleep_for(25ms);
        }
        return std::nullopt;
    }
    // The desktop helper in a mode (tray, dialog), its record named after it.
    std::unique_ptr<Program> desktop(const std::string& mode, const std::string& arg, const std::string& name) {
        return std::make_unique<Program>(wine.exe("vt-desktop.exe"),
                                         std::map<std::string, std::string>{{"VT_DESKTOP", mode},
                                                                            {"VT_DESKTOP_ARG", arg},
                                                                            {"VT_DESKTOP_RECORD", windows_path(dir / name)}},
                                         dir / (name + ".log"));
    }
    std::string desktop_record(const std::string& name) const {
        return fs::exists(dir / name) ? vt::testing::read_file(dir / name) : "";
    }
    bool wait_record_line(const std::string& name, const std::string& line, std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (desktop_record(name).find(line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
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

// The icon as the notification area gets it: our id, a callback message,
// the program's icon, the tooltip with the address; then version 4.
const std::regex icon_added("ready\nadd\tid 1\tmessage set\ticon [1-9][0-9]*x[1-9][0-9]*\t"
                            "tip Vantorel: http://127\\.0\\.0\\.1:47813/vantorel/\nversion\t4\n");

TEST_F(RealProgram, TrayIconQuitEndsTheProgramAndTakesTheIconDown) {
    // The program first: its icon comes with the notification area's TaskbarCreated message.
    auto program = start(true, "program");
    ASSERT_TRUE(wait_serving(port));
    auto tray = desktop("tray", "quit", "tray");
    EXPECT_EQ(tray->wait_exit(120s), std::optional<int>(0)) << desktop_record("tray");
    const std::string seen = desktop_record("tray");
    EXPECT_TRUE(std::regex_search(seen, icon_added)) << seen;
    EXPECT_NE(seen.find("version\t4\nmenu shown\ndelete\tid 1\ndone\n"), std::string::npos) << seen;
    // Quit ends the host at once, with the idle end's status.
    EXPECT_EQ(program->wait_exit(60s), std::optional<int>(0));
    EXPECT_FALSE(ping_ok());
    EXPECT_FALSE(fs::exists(record)) << "Quit opened a window";
}

TEST_F(RealProgram, TrayIconOpensTheAppWindow) {
    struct Case {
        std::string action, how;
    };
    const Case cases[] = {{"open", "menu shown"}, {"select", "clicked"}};
    for (const auto& c : cases) {
        // The notification area first: the icon is added at the start.
        auto tray = desktop("tray", c.action, "tray-" + c.action);
        ASSERT_TRUE(wait_record_line("tray-" + c.action, "ready", 120s)) << c.action;
        auto program = start(true, c.action);
        ASSERT_TRUE(wait_serving(port)) << c.action;
        EXPECT_EQ(tray->wait_exit(120s), std::optional<int>(0)) << desktop_record("tray-" + c.action);
        const std::string got = desktop_record("tray-" + c.action);
        EXPECT_TRUE(std::regex_search(got, icon_added)) << got;
        EXPECT_NE(got.find(c.how + "\ndone\n"), std::string::npos) << got;
        auto args = browser_args(30s);
        ASSERT_TRUE(args) << c.action << ": no window was opened";
        EXPECT_EQ(*args, expected_args()) << c.action;
        EXPECT_TRUE(program->running()) << c.action;
        EXPECT_TRUE(ping_ok()) << c.action;
        wine.end_all();
        fs::remove(record);
    }
}

TEST_F(RealProgram, PortHeldByAnotherProgramIsSaidInAMessageBox) {
    // Another program on the port whose /ping answer lacks our mark.
    vt::testing::LoopbackServer other(port, [](int fd, const std::atomic<bool>&) {
        vt::testing::read_head(fd);
        const std::string answer = "HTTP/1.1 204 No Content\r\n\r\n";
        (void)!::write(fd, answer.data(), answer.size());
    });
    ASSERT_TRUE(other.ok());
    auto box = desktop("dialog", "Vantorel", "box");
    auto program = start(false, "blocked");
    EXPECT_EQ(box->wait_exit(120s), std::optional<int>(0)) << desktop_record("box");
    EXPECT_EQ(desktop_record("box"), "text\tPort 47813 is in use by another program; Vantorel cannot start\n");
    EXPECT_EQ(program->wait_exit(60s), std::optional<int>(1));
    EXPECT_FALSE(browser_args(1000ms)) << "a window was opened against the other program";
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
// second) ends itself with status 0 once nothing calls it, and takes its
// notification-area icon with it.
TEST(IdleEnd, EndsWithStatus0AfterTheLastRequest) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path dir = wine.root / "idle";
    fs::create_directories(dir);
    Program tray(wine.exe("vt-desktop.exe"),
                 {{"VT_DESKTOP", "tray"}, {"VT_DESKTOP_ARG", "watch"}, {"VT_DESKTOP_RECORD", windows_path(dir / "tray")}},
                 dir / "tray.log");
    Program program(wine.exe("vantorel-shortidle.exe"),
                    {{"LocalAppData", windows_path(dir)}, {"VT_NOOPEN", "1"}}, dir / "program.log");
    ASSERT_TRUE(wait_serving(27827)) << "vantorel-shortidle.exe did not answer /ping";
    EXPECT_EQ(program.wait_exit(60s), std::optional<int>(0));
    EXPECT_EQ(tray.wait_exit(60s), std::optional<int>(0));
    const std::string seen = fs::exists(dir / "tray") ? vt::testing::read_file(dir / "tray") : "";
    EXPECT_NE(seen.find("\ttip Vantorel: http://127.0.0.1:27827/vantorel/\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("delete\tid 1\ndone\n"), std::string::npos) << seen;
    wine.end_all();
}

}  // namespace
