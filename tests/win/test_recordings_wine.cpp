// The Windows program keeps its recordings in %LocalAppData%\Vantorel: what
// it fetched answers after a restart with its sources down, with its age
// (fresh ones as hits, the source not asked), and `at` finds it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "wine.hpp"

namespace {

using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

constexpr std::uint16_t port = 27833;
const std::string host = "127.0.0.1:27833";

vt::testing::Reply get(const std::string& target) { return vt::testing::get(port, target, host); }

// The size of the store's write-ahead log, 0 while there is none. The program
// writes the rows it records there first; the file is looked at only, never
// opened by a second SQLite beside Wine's.
std::uintmax_t journal_bytes(const fs::path& folder) {
    std::error_code ec;
    auto n = fs::file_size(folder / "recordings.db-wal", ec);
    return ec ? 0 : n;
}

TEST(WineRecordings, TheStoreInLocalAppDataAnswersAfterARestartWithTheSourcesDown) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    Fixture fixture(27834);
    ASSERT_TRUE(fixture.running()) << "the fixture upstream server did not start on port 27834";
    fixture.control("/__ctl/reset");
    const fs::path local = wine.root / "recordings" / "Local App Data";
    fs::create_directories(local);
    const std::map<std::string, std::string> env = {{"LocalAppData", windows_path(local)}, {"VT_NOOPEN", "1"}};
    const std::string kp = "/vantorel/proxy.php?k=kp";
    const std::string quakes = "/vantorel/proxy.php?k=usgs&f=all_day";

    std::string kp_body, quakes_body;
    {
        Program first(wine.exe("vantorel-wine.exe"), env, wine.root / "recordings" / "first.log");
        ASSERT_TRUE(vt::wine::wait_serving(port)) << "vantorel-wine.exe did not answer /ping";
        auto a = get(kp), b = get(quakes);
        ASSERT_EQ(a.status, 200u);
        ASSERT_EQ(b.status, 200u);
        kp_body = a.body;
        quakes_body = b.body;
        // Written off the request path: wait until the log holds both bodies and has stopped growing.
        const fs::path data = local / "Vantorel";
        const std::uintmax_t bodies = kp_body.size() + quakes_body.size();
        std::uintmax_t seen = 0;
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::uintmax_t now = journal_bytes(data);
            if (now >= bodies && now == seen) break;
            seen = now;
        }
        ASSERT_GE(journal_bytes(data), bodies) << "the answers were not recorded";
        wine.end_all();
    }
    EXPECT_TRUE(fs::exists(local / "Vantorel" / "recordings.db"));

    fixture.control("/__ctl/reset");
    fixture.control("/__ctl/mode?status=503");
    Program second(wine.exe("vantorel-wine.exe"), env, wine.root / "recordings" / "second.log");
    ASSERT_TRUE(vt::wine::wait_serving(port)) << "vantorel-wine.exe did not answer /ping after the restart";
    auto a = get(kp);
    EXPECT_EQ(a.status, 200u);
    EXPECT_TRUE(a.body == kp_body) << "the recorded bytes";
    EXPECT_FALSE(a.header("Age").empty());
    auto b = get(quakes);
    EXPECT_EQ(b.status, 200u);
    EXPECT_TRUE(b.body == quakes_body);
    // Still fresh by its fetch time (90 s for the quakes): a hit, and the source was not asked.
    EXPECT_EQ(b.header("Cache-Status").rfind("vantorel; hit; ttl=", 0), 0u) << b.header("Cache-Status");
    EXPECT_EQ(fixture.count("/earthquakes/feed/v1.0/summary/all_day.geojson"), 0);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    auto past = get(kp + "&at=" + std::to_string(now));
    EXPECT_EQ(past.status, 200u);
    EXPECT_TRUE(past.body == kp_body);
    EXPECT_FALSE(past.header("Date").empty());
    wine.end_all();
}

}  // namespace
