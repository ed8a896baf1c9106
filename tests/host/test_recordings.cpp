// The recordings store on its own: what `at` finds, the bound and the ages,
// a file that is no store moved aside, and the recorder's log said once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "fixture_upstream.hpp"
#include "recorder.hpp"
#include "recordings.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vt::testing::TempDir;

// A fixed moment in place of the real clock makes the ages exact and the time stamp in a moved
// file's name predictable.
const vt::WallTime t0 = vt::WallTime(std::chrono::seconds(1766318400));  // 2025-12-21 12:00:00 UTC
// 1 GiB, a day for pictures and 30 days for other answers: wide enough that tests about something
// else do not lose rows to the bounds.
const vt::StoreBounds roomy{std::int64_t{1} << 30, 24h, 30 * 24h};

// Sets only what these tests look at and leaves the other fields at their defaults. The type
// matters to pruning, which keeps pictures for a shorter time.
vt::entry answer(std::string body, vt::WallTime fetched, std::string typ = "application/json") {
    vt::entry e;
    e.body = std::move(body);
    e.typ = std::move(typ);
    e.fetched = fetched;
    return e;
}

TEST(Recordings, AtOrBeforeFindsTheNewestFetchedByThenAndNewestTheLast) {
    TempDir dir;
    vt::Recordings store(dir.path() + "/r.db", roomy, t0);
    ASSERT_EQ(store.state(), vt::StoreState::writable) << store.problem();
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store.add("a", answer("a" + std::to_string(i), t0 + i * 100s)));
    // Fetched between a1 and a2. The lookup of "a" at 150s must still give a1, so a newer row of
    // another address does not count.
    ASSERT_TRUE(store.add("b", answer("b1", t0 + 150s)));

    struct Case {
        std::chrono::seconds at;
        const char* want;  // nullptr: nothing
    };
    // The moments sit on both sides of each fetch: 99s finds nothing and 100s finds a1, so a row
    // counts from the very second it was fetched.
    const Case cases[] = {{50s, nullptr}, {99s, nullptr}, {100s, "a1"}, {150s, "a1"},
                          {200s, "a2"},   {299s, "a2"},   {300s, "a3"}, {9999s, "a3"}};
    for (const Case& c : cases) {
        auto r = store.at_or_before("a", t0 + c.at);
        if (!c.want) {
            EXPECT_FALSE(r) << c.at.count();
            continue;
        }
        ASSERT_TRUE(r) << c.at.count();
        EXPECT_EQ(r->body, c.want) << c.at.count();
        EXPECT_EQ(r->address, "a");
    }
    EXPECT_EQ(store.newest("a")->body, "a3");
    EXPECT_FALSE(store.newest("c"));
}

TEST(Recordings, ARenewalMovesTheLastFetchOfTheNewestRowOnly) {
    TempDir dir;
    vt::Recordings store(dir.path() + "/r.db", roomy, t0);
    ASSERT_TRUE(store.add("a", answer("old", t0)));
    ASSERT_TRUE(store.add("a", answer("new", t0 + 100s)));
    // The renewal carries a new fetch time and validators but no body. Below, `fetched` therefore
    // stays at 100s, when the body came, and only `renewed` moves to 900s.
    ASSERT_TRUE(store.renew("a", t0 + 900s, "\"e2\"", "Mon, 21 Dec 2026 12:09:00 GMT"));
    auto newest = store.newest("a");
    EXPECT_EQ(newest->body, "new");
    EXPECT_EQ(newest->fetched, t0 + 100s);
    EXPECT_EQ(newest->renewed, t0 + 900s);
    EXPECT_EQ(newest->etag, "\"e2\"");
    auto older = store.at_or_before("a", t0 + 50s);
    EXPECT_EQ(older->body, "old");
    // A row that was never renewed reports its own fetch time as `renewed`, here t0.
    EXPECT_EQ(older->renewed, t0) << "an older row is not renewed";
}

TEST(Recordings, TheBoundDropsTheLeastRecentlyFetchedFirst) {
    TempDir dir;
    const std::int64_t limit = 512 * 1024;
    // 512 KiB is room for at most 32 bodies of 16 KiB, so 100 adds must push out more than two
    // thirds of the rows.
    vt::Recordings store(dir.path() + "/r.db", {limit, 24h, 30 * 24h}, t0);
    const std::string body(16 * 1024, 'x');
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(store.add("k" + std::to_string(i), answer(body, t0 + i * 1s))) << i << store.problem();
        // Checked after each add: the bound has to hold all the time, not just once a later prune
        // has run.
        EXPECT_LE(store.used_bytes(), limit) << i;
    }
    EXPECT_LT(store.rows(), 100);
    EXPECT_GT(store.rows(), 10);
    // What is left is the newest run of keys, without a gap.
    const int kept = static_cast<int>(store.rows());
    // With 25 rows kept, for instance, k75 to k99 must be found and k0 to k74 must be gone.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(store.newest("k" + std::to_string(i)).has_value(), i >= 100 - kept) << i;
    // The file gives the dropped pages back.
    EXPECT_LE(static_cast<std::int64_t>(fs::file_size(dir.path() + "/r.db")), limit + 64 * 1024);
}

TEST(Recordings, PicturesAreKeptADayAndOtherAnswersAMonthFromTheirLastFetch) {
    TempDir dir;
    vt::Recordings store(dir.path() + "/r.db", roomy, t0);
    struct Case {
        const char* address;
        const char* typ;
        std::chrono::hours age;
        bool kept;
    };
    const Case cases[] = {
        {"tile-23h", "image/png", 23h, true},          {"tile-25h", "image/png", 25h, false},
        {"jpeg-25h", "image/jpeg", 25h, false},        {"json-25h", "application/json", 25h, true},
        {"json-29d", "application/json", 29 * 24h, true}, {"text-31d", "text/plain", 31 * 24h, false},
    };
    // Far enough after t0 that even the row aged 31 days was fetched after the store was opened,
    // at t0 plus 9 days.
    const vt::WallTime now = t0 + 40 * 24h;
    for (const Case& c : cases) ASSERT_TRUE(store.add(c.address, answer("b", now - c.age, c.typ)));
    // A renewal counts as a fetch.
    ASSERT_TRUE(store.add("renewed-tile", answer("b", now - 30h, "image/png")));
    // Fetched 30 hours ago, this picture is past its day. Only the renewal an hour ago keeps it
    // through the prune.
    ASSERT_TRUE(store.renew("renewed-tile", now - 1h, "", ""));
    ASSERT_TRUE(store.prune(now));
    for (const Case& c : cases) EXPECT_EQ(store.newest(c.address).has_value(), c.kept) << c.address;
    EXPECT_TRUE(store.newest("renewed-tile"));
}

// A file of another kind in the store's place, made as `make` writes it.
struct Foreign {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything; the path
    // comes in as the argument.
    void (*make)(const std::string& file);
};

// The fatal assertions need a function returning void, and they leave only this function, not the
// test that called it. Closing the connection releases the file before the test reads its bytes.
void sqlite_exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(Recordings, AFileThatIsNoStoreOfOursIsMovedAsideWithItsTimeAndANewOneStarted) {
    const Foreign cases[] = {
        {"not SQLite at all", [](const std::string& f) { std::ofstream(f) << std::string(8192, '\x5a'); }},
        {"SQLite with other tables", [](const std::string& f) { sqlite_exec(f, "CREATE TABLE t(x)"); }},
        {"a later layout of ours",
         [](const std::string& f) { sqlite_exec(f, "PRAGMA application_id=1448366659; PRAGMA user_version=2;"); }},
        {"a damaged header", [](const std::string& f) {
             sqlite_exec(f, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
             // Opened for reading and writing so that the existing content stays; an output stream
             // alone would empty the file. Only the first 16 bytes change.
             std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
             s.seekp(0);
             s << "garbage garbage!";  // the 16-byte magic
         }},
    };
    for (const Foreign& c : cases) {
        TempDir dir;
        const std::string folder = dir.path() + "/Vantorel";
        fs::create_directories(folder);
        const std::string file = vt::recordings_file(folder);
        c.make(file);
        // Taken before the recorder opens the folder, to compare with the file that was moved
        // aside.
        const std::string bytes = vt::testing::read_file(file);

        std::vector<std::string> said;
        vt::Settings s;
        s.keep_recordings = true;
        // The clock given here sets the stamp in the new name: t0 becomes 20251221T120000Z. `said`
        // is captured by reference, so it is declared before the recorder and outlives it.
        vt::Recorder recorder(s, folder, [] { return t0; }, [&](std::string_view l) { said.emplace_back(l); });
        const std::string aside = folder + "/recordings.db.broken-20251221T120000Z";
        EXPECT_TRUE(vt::testing::read_file(aside) == bytes) << c.what << ": kept as it was";
        ASSERT_EQ(said.size(), 1u) << c.what;
        EXPECT_NE(said[0].find("moved aside as " + aside), std::string::npos) << c.what << ": " << said[0];
        ASSERT_TRUE(recorder.keeps()) << c.what;
        EXPECT_EQ(recorder.store()->state(), vt::StoreState::writable) << c.what;
        auto e = std::make_shared<vt::entry>(answer("new", t0));
        recorder.record("a", e);
        // Writing happens on the recorder's own thread, so the queue is emptied before the lookup.
        recorder.flush();
        EXPECT_EQ(recorder.newest("a")->body, "new") << c.what;
    }
}

TEST(Recordings, AStoreOfOursOpensAgainWithWhatItHeld) {
    TempDir dir;
    const std::string file = dir.path() + "/r.db";
    {
        // The inner block closes this store before the same file is opened a second time.
        vt::Recordings store(file, roomy, t0);
        // The length is given because the text starts with a zero byte: without it the string
        // would end there and be empty. The body must come back with all 8 bytes, the zero and the
        // 0xff included.
        ASSERT_TRUE(store.add("a", answer(std::string("\0\xff bytes", 8), t0)));
    }
    vt::Recordings again(file, roomy, t0 + 1s);
    EXPECT_EQ(again.state(), vt::StoreState::writable);
    EXPECT_TRUE(again.moved_to().empty());
    EXPECT_EQ(again.newest("a")->body, std::string("\0\xff bytes", 8));
}

TEST(Recordings, AMomentFromARecordingAgesFromItsLastFetch) {
    vt::Recording r;
    r.body = "b";
    r.fetched = t0;
    r.renewed = t0 + 100s;
    const auto mono = std::chrono::steady_clock::time_point(1000s);
    // The wall clock gives the age, which is then taken off the steady clock: 3700s minus the
    // renewal at 100s is 3600s. Counting from the first fetch would give 3700s.
    EXPECT_EQ(vt::as_entry(r, mono, t0 + 3700s)->at, mono - 3600s);
    EXPECT_EQ(vt::as_entry(r, mono, t0 + 3700s)->fetched, t0 + 100s);
    // A wall clock set back before the fetch: no negative age.
    EXPECT_EQ(vt::as_entry(r, mono, t0)->at, mono);
}

}  // namespace

namespace {

TEST(Recordings, WhileTheDiskLagsTheQueueIsBoundedAndSkippingIsSaidOnce) {
    TempDir dir;
    const std::string folder = dir.path() + "/Vantorel";
    std::vector<std::string> said;
    // The log function may be called from the recorder's thread as well as from this one, so the
    // list needs a lock.
    std::mutex said_lock;
    vt::Settings s;
    s.keep_recordings = true;
    // Three bodies of 1000 bytes fill the queue, so most of the ten answers below have to be
    // skipped.
    s.record_queue_limit_bytes = 3000;
    vt::Recorder recorder(s, folder, [] { return t0; }, [&](std::string_view l) {
        std::lock_guard<std::mutex> g(said_lock);
        said.emplace_back(l);
    });
    ASSERT_TRUE(recorder.keeps());

    // Another connection holds the write lock: the recorder's thread waits on it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(vt::recordings_file(folder).c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would put it off until the first write
    // and hold nobody up.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 10; ++i)
        recorder.record("k" + std::to_string(i), std::make_shared<vt::entry>(answer(std::string(1000, 'x'), t0)));
    // k0 was the first answer in, so it is sure to be kept, and the renewal has a row to act on.
    // It is queued after that answer and must be applied after it.
    recorder.renew("k0", std::make_shared<vt::entry>(answer("", t0 + 60s)));  // never skipped
    // The lock has to go before the flush, which would otherwise wait for a thread that is itself
    // waiting on this connection.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    recorder.flush();

    int kept = 0;
    for (int i = 0; i < 10; ++i) kept += recorder.newest("k" + std::to_string(i)) ? 1 : 0;
    // Three fit the queue, and a fourth when the thread had taken the first already.
    EXPECT_GE(kept, 3);
    EXPECT_LE(kept, 4);
    EXPECT_EQ(recorder.newest("k0")->renewed, t0 + 60s);
    // Six or seven answers were skipped, yet there is one line for the whole spell and not one for
    // each answer.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("answers are skipped"), std::string::npos) << said[0];

    // Once the disk caught up, answers are recorded again.
    recorder.record("later", std::make_shared<vt::entry>(answer("b", t0)));
    recorder.flush();
    EXPECT_TRUE(recorder.newest("later"));
}

}  // namespace
