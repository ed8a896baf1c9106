// End-to-end tests of the real program (the short-idle build: its own port,
// idle end after 3 s, a check every second). A fake browser on PATH records
// its arguments, so no real browser ever opens.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <atomic>
#include <future>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "loopback_server.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vt::testing::read_file;

namespace {

// Runs the built binary as a child process and judges it from outside: by its replies on the port,
// its exit status, its output files and the arguments that a shell script in the browser's place
// writes down. ProgramTest makes a fresh folder with that script for each test, env points the
// child at it, and Program owns the child until it has ended. The tests share one fixed port, so
// they cannot run side by side, and each child must be gone before the next one starts.
constexpr std::uint16_t port = 27827;
const std::string host = "127.0.0.1:27827";

// A started program, ended by its id when the test is done with it.
class Program {
public:
    Program(const std::string& binary, const std::map<std::string, std::optional<std::string>>& env,
            const fs::path& output, const std::vector<std::string>& args = {}) {
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : env) {
                if (value) ::setenv(name.c_str(), value->c_str(), 1);
                else ::unsetenv(name.c_str());
            }
            std::string out = output.string();
            std::freopen(out.c_str(), "w", stdout);
            std::freopen((out + ".err").c_str(), "w", stderr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once the program has ended within the wait, else empty.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int st = 0;
            pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else if (std::chrono::steady_clock::now() > until) break;
            else std::this_thread::sleep_for(20ms);
        }
        return status_;
    }
    bool running() { return !wait_exit(0ms); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

bool ping_ok(const std::string& with_host = host) {
    auto r = vt::testing::get(port, "/ping", with_host);
    return r.ok && r.status == 204;
}

// 200 tries with 25 ms between them give the program at least 5 s to come up.
bool wait_serving() {
    for (int i = 0; i < 200; ++i) {
        if (ping_ok()) return true;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path record;  // what the fake browser was started with
    fs::path local;   // LocalAppData, with a space in its name

    void SetUp() override {
        // The process id and test name keep the folders of different runs and tests apart.
        dir = fs::temp_directory_path() / ("vt-e2e-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        local = dir / "Local App Data";
        fs::create_directories(local);
        record = dir / "browser-args";
        std::ofstream script(dir / "bin" / "microsoft-edge");
        // The descriptor list is written first and the arguments are renamed into place last. Once
        // the record file exists, both files are therefore complete and can be read without a
        // further wait.
        script << "#!/bin/sh\nls -l /proc/$$/fd > \"$VT_FAKE_RECORD.fds\"\n"
                  "printf '%s\\n' \"$@\" > \"$VT_FAKE_RECORD.part\"\nmv \"$VT_FAKE_RECORD.part\" \"$VT_FAKE_RECORD\"\n";
        script.close();
        fs::permissions(dir / "bin" / "microsoft-edge", fs::perms::owner_all);
        // A program left over on the port would answer in place of the child and let the tests
        // pass on its replies.
        ASSERT_FALSE(ping_ok()) << "something already answers on port " << port;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::map<std::string, std::optional<std::string>> env(std::optional<std::string> noopen) {
        return {{"VT_NOOPEN", noopen},
                {"LocalAppData", local.string()},
                {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"},
                {"VT_FAKE_RECORD", record.string()}};
    }
    std::unique_ptr<Program> start(std::optional<std::string> noopen, const std::string& name,
                                   const std::vector<std::string>& args = {}) {
        return std::make_unique<Program>(VT_SHORTIDLE_BIN, env(noopen), dir / name, args);
    }
    // The recorded browser arguments, waiting a little for the fake browser to run.
    std::optional<std::vector<std::string>> browser_args(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (fs::exists(record)) return lines_of(read_file(record));
            std::this_thread::sleep_for(25ms);
        }
        return std::nullopt;
    }
    std::vector<std::string> expected_args() const {
        return {"--app=http://127.0.0.1:27827/vantorel/",
                "--user-data-dir=" + (local / "Vantorel").string(), "--no-first-run",
                "--no-default-browser-check", "--window-size=1400,900"};
    }
    // The program says nothing on its own outputs.
    void expect_silent(const std::string& name) {
        EXPECT_EQ(read_file(dir / name), "") << name << " stdout";
        EXPECT_EQ(read_file(dir / (name + ".err")), "") << name << " stderr";
    }
};

TEST_F(ProgramTest, NoOpenValuesDecideWhetherTheWindowOpens) {
    struct Case {
        std::optional<std::string> value;
        bool opens;
    };
    // Any value that is not empty keeps the window shut, even "0" and "no"; an empty one counts as
    // unset.
    const Case cases[] = {{std::string("1"), false}, {std::string("0"), false},
                          {std::string("no"), false}, {std::string(""), true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        std::string label = c.value ? "VT_NOOPEN='" + *c.value + "'" : "VT_NOOPEN unset";
        // The folder is shared by all the cases, so a record left by an earlier one would pass for
        // a new browser start.
        fs::remove(record);
        auto program = start(c.value, "first");
        ASSERT_TRUE(wait_serving()) << label;
        // An absence can only be shown by waiting, so the cases that open nothing cost the full
        // 700 ms.
        auto args = browser_args(c.opens ? 5000ms : 700ms);
        if (c.opens) {
            ASSERT_TRUE(args) << label << ": no browser started";
            EXPECT_EQ(*args, expected_args()) << label;
            // The browser outlives the host: it must not inherit the listening socket.
            std::string fds = read_file(record.string() + ".fds");
            // The listing shows an open socket as a link to "socket:[number]", so the bare prefix
            // finds one whatever its number.
            EXPECT_EQ(fds.find("socket:"), std::string::npos) << label << "\n" << fds;
        } else {
            EXPECT_FALSE(args) << label << ": a browser was started";
        }
        EXPECT_TRUE(program->running()) << label;
        program.reset();  // ended by its id before the next case binds the port
        for (int i = 0; i < 100 && ping_ok(); ++i) std::this_thread::sleep_for(20ms);
    }
}

TEST_F(ProgramTest, SecondStartHandsOverAndTheFirstKeepsServing) {
    auto first = start(std::string("1"), "first");
    ASSERT_TRUE(wait_serving());
    // The second start opens the window whatever VT_NOOPEN says, and ends at once.
    auto second = start(std::string("1"), "second");
    auto status = second->wait_exit(20s);
    ASSERT_TRUE(status) << "the second instance did not end";
    EXPECT_EQ(*status, 0);
    auto args = browser_args(5000ms);
    ASSERT_TRUE(args) << "the hand-over opened no window";
    EXPECT_EQ(*args, expected_args());
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(ping_ok());
    auto page = vt::testing::get(port, "/vantorel/", host);
    EXPECT_EQ(page.status, 200u);
    expect_silent("second");
}

// Another program on the port (one that never answers, one whose /ping
// answer lacks our mark): one line on standard error, status 1, no window.
TEST_F(ProgramTest, PortHeldByAnotherProgramIsSaidAndEndsWithStatusOne) {
    struct Case {
        std::string name;
        std::string answer;  // to the first request; empty: none
    };
    const Case cases[] = {
        {"a listener that never answers", ""},
        {"an ordinary 204", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove(record);
        vt::testing::LoopbackServer other(
            port, [&](int fd, const std::atomic<bool>& stop) { vt::testing::answer_or_hold(fd, c.answer, stop); });
        ASSERT_TRUE(other.ok()) << c.name;
        auto program = start(std::nullopt, "blocked");
        auto status = program->wait_exit(30s);
        ASSERT_TRUE(status) << c.name << ": still running";
        EXPECT_EQ(*status, 1) << c.name;
        EXPECT_EQ(read_file(dir / "blocked.err"),
                  "Port 27827 is in use by another program; Vantorel cannot start\n")
            << c.name;
        EXPECT_EQ(read_file(dir / "blocked"), "") << c.name;
        EXPECT_FALSE(browser_args(700ms)) << c.name << ": a window was opened against the other program";
    }
}

TEST_F(ProgramTest, HalfWrittenBellFilesOfAKilledInstanceGoAtTheNextStart) {
    const fs::path data = local / "Vantorel";
    fs::create_directories(data);
    const std::vector<std::string> kept = {"bells.json", "bells.json.tmp", "notes.tmp.1.0"};
    for (const std::string& name : kept) std::ofstream(data / name) << "kept";
    for (const char* name : {"bells.json.tmp.4242.0", "bells.json.tmp.17.3"}) std::ofstream(data / name) << "{\"half";
    auto first = start(std::string("1"), "first");
    ASSERT_TRUE(wait_serving());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data)) {
        std::string name = e.path().filename().string();
        if (!name.starts_with("recordings.db")) left.push_back(name);  // the store, opened at start
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    // A second start only hands over: what the first may be writing stays.
    std::ofstream(data / "bells.json.tmp.99.0") << "{\"half";
    auto second = start(std::string("1"), "second");
    ASSERT_TRUE(second->wait_exit(20s));
    EXPECT_TRUE(fs::exists(data / "bells.json.tmp.99.0"));
}

TEST_F(ProgramTest, EndsAfterTheIdleLimitWithStatusZero) {
    auto program = start(std::string("1"), "idle");
    ASSERT_TRUE(wait_serving());
    // Requests keep it alive well past the limit...
    for (int i = 0; i < 12; ++i) {
        // Twelve pings 500 ms apart span 6 s, twice the 3 s limit, so the program survives only if
        // pings reset the clock.
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(ping_ok()) << "ended while pinged, at " << i;
    }
    // ...requests with a wrong Host do not.
    for (int i = 0; i < 40 && program->running(); ++i) {
        // The name reaches the same port but is not the accepted Host. Up to 40 rounds of 250 ms
        // allow about 10 s, and the loop stops early once the program has ended.
        vt::testing::get(port, "/ping", "localhost:27827");
        std::this_thread::sleep_for(250ms);
    }
    // If running() already saw the end, this returns the stored status at once.
    auto status = program->wait_exit(30s);
    ASSERT_TRUE(status) << "still running long after the idle limit";
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(ping_ok());
    expect_silent("idle");
}

// Site mode of the same program (the short-idle build: its idle end would
// come after 3 s): no window, no hand-over, no idle end, the public host only.
const std::vector<std::string> site_args = {"--site", "--listen", "127.0.0.1:27827", "--public-host", "vantorel.example"};

bool site_answers() {
    auto r = vt::testing::get(port, "/vantorel/api.php", "vantorel.example");
    return r.ok && r.status == 200;
}

TEST_F(ProgramTest, SiteModeOpensNoWindowAndHasNoIdleEnd) {
    auto program = start(std::nullopt, "site", site_args);
    for (int i = 0; i < 200 && !site_answers(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(site_answers());
    EXPECT_EQ(vt::testing::get(port, "/ping", host).status, 403u) << "the desktop Host is not a public host";
    // Well past the idle limit and its check, without a request.
    std::this_thread::sleep_for(6s);
    EXPECT_TRUE(program->running());
    EXPECT_TRUE(site_answers());
    EXPECT_FALSE(browser_args(700ms)) << "site mode opened a window";
    expect_silent("site");
}

TEST_F(ProgramTest, SiteModeWhereTheAddressIsTakenSaysSoAndEndsWithStatusOne) {
    auto first = start(std::nullopt, "first", site_args);
    for (int i = 0; i < 200 && !site_answers(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(site_answers());
    // No hand-over to the copy that holds it: a second site-mode start just cannot listen.
    auto second = start(std::nullopt, "second", site_args);
    auto status = second->wait_exit(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(read_file(dir / "second.err").rfind("Vantorel cannot listen on 127.0.0.1:27827: ", 0), 0u)
        << read_file(dir / "second.err");
    EXPECT_FALSE(browser_args(700ms));
    EXPECT_TRUE(first->running());
}

TEST_F(ProgramTest, ACommandLineItDoesNotUnderstandIsSaidWithStatusTwo) {
    auto program = start(std::nullopt, "bad", {"--site", "--listen", "127.0.0.1:27827"});
    auto status = program->wait_exit(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    EXPECT_NE(read_file(dir / "bad.err").find("--site needs at least one --public-host NAME\nusage: vantorel"),
              std::string::npos)
        << read_file(dir / "bad.err");
    EXPECT_FALSE(ping_ok());
}

}  // namespace

namespace {

// Rows in the recordings file, read beside the program that writes it (WAL
// lets a reader in at any time); -1 while it cannot be read.
long long recorded_rows(const fs::path& file) {
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM recording", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// Aircraft around one point per key: each answered by the fixture with a
// body of its own length, so that a key's bytes name the key.
std::string aircraft(int i) { return "/vantorel/proxy.php?k=adsb&lat=" + std::to_string(i) + "&lon=0"; }
std::string aircraft_path(int i) { return "/v2/lat/" + std::to_string(i) + "/lon/0/dist/250"; }
std::size_t aircraft_bytes(int i) { return 40000 + static_cast<std::size_t>(i + 90) * 1000; }

}  // namespace

// Killed at any moment of a burst of fetches, the program starts again on a
// store that opens, and with its sources down answers each key either with
// the very bytes its source gave or as never fetched; what was recorded before
// the burst answers for certain.
TEST_F(ProgramTest, KilledDuringABurstOfFetchesItStartsOnAStoreThatAnswersWhatItRecorded) {
    vt::testing::FixtureUpstream fixture(27824);  // the test programs' compiled-in upstream
    ASSERT_TRUE(fixture.running()) << "fixture upstream server did not start on 27824";
    constexpr int keys = 120, settled = 5;
    for (int i = -60; i < keys - 60; ++i)
        fixture.mode("path=" + aircraft_path(i) + "&bytes=" + std::to_string(aircraft_bytes(i)));
    const fs::path store = local / "Vantorel" / "recordings.db";

    auto first = start(std::string("1"), "first");
    ASSERT_TRUE(wait_serving());
    // A few keys recorded for certain before the burst.
    for (int i = -60; i < -60 + settled; ++i) ASSERT_EQ(vt::testing::get(port, aircraft(i), host).status, 200u) << i;
    for (int tries = 0; tries < 500 && recorded_rows(store) < settled; ++tries) std::this_thread::sleep_for(20ms);
    ASSERT_GE(recorded_rows(store), settled);

    // The burst: four clients through the rest of the keys; the kill comes halfway.
    std::atomic<int> answered{0}, next{-60 + settled};
    std::vector<std::future<void>> clients;
    for (int c = 0; c < 4; ++c)
        clients.push_back(std::async(std::launch::async, [&] {
            for (int i = next++; i < keys - 60; i = next++) {
                if (vt::testing::get(port, aircraft(i), host).status == 200) ++answered;
            }
        }));
    while (answered < (keys - settled) / 2 && next < keys - 60) std::this_thread::sleep_for(1ms);
    first.reset();  // SIGKILL, by its id
    for (auto& c : clients) c.wait();

    fixture.mode("status=503");
    auto second = start(std::string("1"), "second");
    ASSERT_TRUE(wait_serving());
    int recorded = 0;
    for (int i = -60; i < keys - 60; ++i) {
        auto r = vt::testing::get(port, aircraft(i), host);
        ASSERT_TRUE(r.status == 200 || r.status == 502) << i << ": " << r.status;
        if (r.status == 502) {
            EXPECT_GE(i, -60 + settled) << "recorded before the burst, so kept";
            continue;
        }
        ++recorded;
        EXPECT_TRUE(r.body == std::string(aircraft_bytes(i), 'x')) << i << ": other bytes than its source gave";
    }
    EXPECT_GE(recorded, settled);
    for (const auto& e : fs::directory_iterator(local / "Vantorel"))
        EXPECT_EQ(e.path().filename().string().find(".broken-"), std::string::npos) << "the store opened as it was";
    expect_silent("second");
}
