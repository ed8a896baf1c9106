// The Wine build of the test settings (vantorel-wine.exe: port 27833, every
// source and the maker's site on the fixture at 127.0.0.1:27834) fetching
// through WinHTTP: answers, the stale copy, failures, redirects, the body
// limit, the whole-exchange limit, gzip, and bells.php with its cache file.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "listener.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

constexpr std::uint16_t port = 27833;
const std::string host = "127.0.0.1:27833";

vt::testing::Reply get(const std::string& target) { return vt::testing::get(port, target, host); }

// The files of a folder, less the recordings' own (recordings.db and its journal).
int files_beside_the_store(const fs::path& folder) {
    int files = 0;
    // The prefix also covers names such as recordings.db-journal. Subfolders are neither counted
    // nor entered.
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() && !entry.path().filename().string().starts_with("recordings.db");
    return files;
}

// One program and one fixture serve the whole suite, so a copy the program keeps outlives the test
// that fetched it, while SetUp resets the fixture only. A test that expects 502 therefore needs a
// source that no earlier test fetched with success: adsbmil gets its 200 in
// MissingContentTypeGetsTheDefault, which stands after the redirect test.
class WinHttpFetch : public ::testing::Test {
protected:
    static inline std::unique_ptr<Fixture> fixture;
    static inline std::unique_ptr<Program> program;
    static inline fs::path local;

    static void SetUpTestSuite() {
        const Wine& wine = Wine::get();
        // Without Wine both pointers stay null; SetUp then fails on its first check, before it
        // uses the fixture.
        if (!wine.ok()) return;
        fixture = std::make_unique<Fixture>(27834);
        // A user folder with blanks and letters outside ASCII.
        local = wine.root / "fetch" / "Local App Data J\u00f6rg \u00c5sa";
        fs::create_directories(local);
        program = std::make_unique<Program>(wine.exe("vantorel-wine.exe"),
                                            std::map<std::string, std::string>{
                                                {"LocalAppData", windows_path(local)}, {"VT_NOOPEN", "1"}},
                                            wine.root / "fetch" / "program.log");
    }
    // The program is ended before the fixture goes, so its upstream is there for as long as it
    // runs.
    static void TearDownTestSuite() {
        Wine::get().end_all();
        program.reset();
        fixture.reset();
    }
    // A failed ASSERT here also skips the test body. The reset comes last, once the fixture is
    // known to run, and gives each test a clean start for its exact request counts and its own
    // mode.
    void SetUp() override {
        ASSERT_TRUE(Wine::get().ok()) << Wine::get().error;
        ASSERT_TRUE(fixture->running()) << "the fixture upstream server did not start on port 27834";
        ASSERT_TRUE(vt::wine::wait_serving(port)) << "vantorel-wine.exe did not answer /ping";
        fixture->control("/__ctl/reset");
    }
    // The query names an upstream path and how the fixture should answer it, as in
    // "path=/v2/mil&notype=1".
    static std::string mode(const std::string& query) { return fixture->control("/__ctl/mode?" + query); }
};

TEST_F(WinHttpFetch, AnswersWithTheSourcesBodyAndTypeAndSendsTheUserAgent) {
    auto r = get("/vantorel/proxy.php?k=kp");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, vt::testing::fixture_body("products/noaa-planetary-k-index.json"));
    auto sent = fixture->last_headers("/products/noaa-planetary-k-index.json");
    // The raw string needs the delimiter x because the text itself contains )", which would end a
    // plain one.
    EXPECT_NE(sent.find(R"x("user-agent":"Vantorel/1.0 (+http://127.0.0.1:27834/vantorel/)")x"), std::string::npos)
        << sent;
}

TEST_F(WinHttpFetch, ServesTheStaleCopyWhenTheSourceFails) {
    const std::string path = "/v2/lat/10/lon/20/dist/250";  // fresh for 15 s
    auto first = get("/vantorel/proxy.php?k=adsb&lat=10&lon=20");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.status, 200u);
    mode("path=" + path + "&status=500");
    // One second past the 15 s of freshness. With a shorter wait the copy could be served without
    // asking the source, and the count below would stay at 1.
    std::this_thread::sleep_for(16s);
    auto stale = get("/vantorel/proxy.php?k=adsb&lat=10&lon=20");
    ASSERT_TRUE(stale.ok) << stale.error;
    EXPECT_EQ(stale.status, 200u);
    EXPECT_EQ(stale.body, first.body);
    EXPECT_EQ(stale.header("Content-Type"), first.header("Content-Type"));
    // One request for the first answer and one for the attempt that got status 500.
    EXPECT_EQ(fixture->count(path), 2) << "the stale copy must follow a new attempt";
}

TEST_F(WinHttpFetch, AnythingButStatus200WithoutACopyIs502) {
    // 304 and 204 are no errors in HTTP, yet they bring no body to pass on, so they count as
    // failures too. The four rounds can share one source because none of them leaves a copy
    // behind.
    for (const std::string status : {"404", "500", "304", "204"}) {
        mode("path=/json/ovation_aurora_latest.json&status=" + status);
        auto r = get("/vantorel/proxy.php?k=ovation");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 502u) << "upstream status " << status;
        EXPECT_EQ(r.body, "The source did not answer. Try again in a minute.\n");
    }
}

TEST_F(WinHttpFetch, FollowsTenRedirectsButNotEleven) {
    mode("path=/activestations.xml&redirect=10");
    auto ten = get("/vantorel/proxy.php?k=ndbc");
    ASSERT_TRUE(ten.ok) << ten.error;
    EXPECT_EQ(ten.status, 200u);
    EXPECT_EQ(ten.body, vt::testing::fixture_body("activestations.xml"));
    // Ten redirects and the final answer all count on this path: 10 + 1 = 11.
    EXPECT_EQ(fixture->count("/activestations.xml"), 11);
    // The user agent goes along to the last hop.
    EXPECT_NE(fixture->last_headers("/activestations.xml").find("Vantorel/1.0 (+"), std::string::npos);

    mode("path=/public/weather-maps.json&redirect=11");
    auto eleven = get("/vantorel/proxy.php?k=rvmaps");
    ASSERT_TRUE(eleven.ok) << eleven.error;
    EXPECT_EQ(eleven.status, 502u);
    // The first request and ten followed redirects make 11. The eleventh answer is again a
    // redirect; following it would make 12.
    EXPECT_EQ(fixture->count("/public/weather-maps.json"), 11) << "the eleventh redirect is not followed";
}

TEST_F(WinHttpFetch, RedirectsToOtherLoopbackPortsAreNeverConnected) {
    vt::testing::Listener other("127.0.0.1");
    ASSERT_TRUE(other.ok());
    // Three spellings of the same loopback address, so that a check of the host's text alone would
    // not be enough. The status could be 502 after a failed exchange as well; only reached() shows
    // that no connection was made.
    for (std::string to : {other.url("127.0.0.1"), other.url("localhost"), other.url("127.1")}) {
        mode("path=/v2/mil&location=" + to);
        auto r = get("/vantorel/proxy.php?k=adsbmil");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 502u) << to;
        EXPECT_FALSE(other.reached()) << to;
    }
    // The program's own listening port is no source base either.
    mode("path=/v2/mil&location=http://127.0.0.1:27833/vantorel/api.php");
    // The program itself holds this port, so no Listener can watch it and the status is the only
    // sign.
    auto own = get("/vantorel/proxy.php?k=adsbmil");
    EXPECT_EQ(own.status, 502u);
}

TEST_F(WinHttpFetch, CutsTheBodyAt60MiB) {
    mode("path=/access/homr/file/nexrad-stations.txt&bytes=70000000");
    auto r = get("/vantorel/proxy.php?k=nexrad");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200u);
    // 60 * 1024 * 1024 = 62914560. The source offers 70000000 bytes, so 7085440 are dropped, and
    // the answer is still a 200: a body too long is cut, not refused.
    EXPECT_EQ(r.body.size(), 62914560u);
    // The fixture fills the body with 'x', so any other byte would mean damaged or foreign data.
    EXPECT_EQ(r.body.find_first_not_of('x'), std::string::npos);
}

TEST_F(WinHttpFetch, MissingContentTypeGetsTheDefault) {
    mode("path=/v2/mil&notype=1");
    auto r = get("/vantorel/proxy.php?k=adsbmil");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
}

// Where the system decodes gzip the body arrives decoded; where it cannot
// (Wine's WinHTTP), the request asks for identity and a gzip answer that
// comes anyway is refused rather than passed on undecoded.
TEST_F(WinHttpFetch, GzipIsDecodedOrNeverPassedOnEncoded) {
    mode("path=/kiwisdr_com.js&gzip=1");
    auto r = get("/vantorel/proxy.php?k=kiwi");
    ASSERT_TRUE(r.ok) << r.error;
    auto sent = fixture->last_headers("/kiwisdr_com.js");
    // The branch follows the request that was really sent, since what the system can decode is not
    // known beforehand. No earlier test fetched this source, so a refused answer has no stale copy
    // to fall back on and shows as 502.
    if (sent.find(R"("accept-encoding":"identity")") != std::string::npos) {
        std::cout << "[ info ] this system's WinHTTP offers no decompression; the body was asked for as is\n";
        EXPECT_EQ(r.status, 502u);
    } else {
        EXPECT_NE(sent.find("gzip"), std::string::npos) << sent;
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.body, vt::testing::fixture_body("kiwisdr_com.js"));
    }
}

TEST_F(WinHttpFetch, ABodyTricklingPastTheWholeExchangeLimitFails) {
    // Data keeps arriving in small pieces, so a limit on each single wait would not end this; only
    // one on the whole exchange does.
    mode("path=/new/shm.jpg&trickle=300");
    auto r = get("/vantorel/proxy.php?k=schumann");  // about 45 s
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 502u);
    // An exchange that ran out of time is not tried again.
    EXPECT_EQ(fixture->count("/new/shm.jpg"), 1);
}

TEST_F(WinHttpFetch, BellsAreDownloadedWrittenUnderLocalAppDataAndServed) {
    const std::string want = vt::testing::fixture_body("vantorel/bells.json");
    // A file left from before could be served from disk and hide the download. Removing one that
    // does not exist is no error.
    fs::remove(local / "Vantorel" / "bells.json");
    auto r = get("/vantorel/bells.php");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, want);
    EXPECT_EQ(vt::testing::read_file(local / "Vantorel" / "bells.json"), want);
    // No leftovers of the replacement beside it (the recordings' files are the store's).
    EXPECT_EQ(files_beside_the_store(local / "Vantorel"), 1);

    // A fresh file is served from disk, even with the site down.
    mode("path=/vantorel/bells.php&status=500");
    auto again = get("/vantorel/bells.php?cache=busting");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.status, 200u);
    EXPECT_EQ(again.body, want);
    // Only the first call reached the site. The different query string did not cause a second
    // download.
    EXPECT_EQ(fixture->count("/vantorel/bells.php"), 1);
}

// An 8-day-old file: kept while the site is down, then replaced whole by
// MoveFileExW while other requests are reading it.
TEST_F(WinHttpFetch, AnOldBellFileIsReplacedWholeWhileOthersReadIt) {
    const fs::path file = local / "Vantorel" / "bells.json";
    const std::string want = vt::testing::fixture_body("vantorel/bells.json");
    // 4010 bytes that differ from the fixture's body, so that old, new and mixed content can be
    // told apart.
    const std::string old_bytes = "{\"old\":\"" + std::string(4000, 'o') + "\"}";
    fs::create_directories(file.parent_path());
    {
        // The stream must be closed before the time is set below, because its last write would
        // stamp the file with the present.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << old_bytes;
    }
    const auto eight_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    fs::last_write_time(file, eight_days_ago);

    mode("path=/vantorel/bells.php&status=500");
    auto down = get("/vantorel/bells.php");
    ASSERT_TRUE(down.ok) << down.error;
    EXPECT_EQ(down.status, 200u);
    EXPECT_EQ(down.body, old_bytes);
    // The file was set 8 days back and is checked against 7, which leaves a day of slack; a
    // refresh that touched it would show today's time.
    EXPECT_LT(fs::last_write_time(file), fs::file_time_type::clock::now() - std::chrono::hours(24 * 7))
        << "a failed refresh must leave the file's time old";

    // Clears the status 500, so that the next refresh can succeed.
    fixture->control("/__ctl/reset");
    // Slow answers, so that the many readers overlap the replacements.
    mode("path=/vantorel/bells.php&delay=300");
    // Sized before the threads start: each thread writes through a reference to its own element,
    // so the vector must not grow, and no lock is needed. The replies are read only after every
    // join.
    std::vector<vt::testing::Reply> replies(16);
    std::vector<std::thread> readers;
    for (auto& reply : replies) readers.emplace_back([&reply] { reply = get("/vantorel/bells.php"); });
    for (auto& t : readers) t.join();
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.status, 200u);
        // Either version is right, depending on whether the reader came before or after a
        // replacement; anything else is a mixture or a cut file.
        EXPECT_TRUE(reply.body == want || reply.body == old_bytes) << "a partial file was served";
    }
    // Old answers were allowed above, but once all readers are done the new file must be in place.
    EXPECT_EQ(vt::testing::read_file(file), want);
    EXPECT_EQ(files_beside_the_store(file.parent_path()), 1) << "temporary files were left beside bells.json";
}

}  // namespace
