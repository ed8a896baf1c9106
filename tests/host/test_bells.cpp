// The bell handler and its cache file, against the fixture upstream server
// standing in for the maker's site; and whole-file replacement under readers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bells.hpp"
#include "deadline.hpp"
#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "platform/replace_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vt::testing::fixture_body;
using vt::testing::FixtureUpstream;
using vt::testing::read_file;
using vt::testing::TempDir;

// The stream is a temporary, so it is flushed and closed before the function returns and a test
// can read or date the file right away. The parent folder must already exist, which is why callers
// create it first.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets both the access and the modification time to `now - age`. The caller passes `now` so that a
// test with a fake clock can date the file by that clock instead of the real one. The assertion
// ends only this helper, not the test that called it.
void set_age(const std::string& path, std::chrono::seconds age, std::chrono::system_clock::time_point now) {
    auto when = now - age;
    timespec times[2];
    for (auto& t : times) {
        // Splits the time into whole seconds and the rest: 1000.25 s becomes tv_sec 1000 and
        // tv_nsec 250000000. For times after 1970 the rest stays within 0 to 999999999, the range
        // utimensat accepts.
        auto s = std::chrono::time_point_cast<std::chrono::seconds>(when);
        t.tv_sec = s.time_since_epoch().count();
        t.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(when - s).count();
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Keeps the nanoseconds, so comparing two results for equality also notices a rewrite within the
// same second.
std::chrono::system_clock::time_point mtime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

// Calls the handler directly, with no server between. 11 is how Beast writes HTTP/1.1.
vt::Response ask(vt::Upstream& up, const std::string& target = "/vantorel/bells.php") {
    vt::Request req{vt::http::verb::get, target, 11};
    vt::Response res;
    vt::bells(req, res, up);
    return res;
}

// The 200 spaces are legal JSON and take it well past the 100 bytes at which a download is
// discarded. Its content differs from the fixture's inventory, so a body shows whether it came
// from the old file or from the site.
const std::string old_inventory = R"({"status":["standing"],"built":1,"sources":["old"],"t":[)" +
                                  std::string(200, ' ') + "]}";

class Bells : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.running()) << "fixture upstream server did not start";
        settings.site_base_address = site.base();
        // Two folder levels that do not exist yet, so whatever writes the file has to create the
        // parents as well.
        settings.data_folder = dir.path() + "/deep/er/Vantorel";
        file = settings.data_folder + "/bells.json";
    }
    // Each call builds a new Upstream from the settings as they are at that moment, so tests
    // change `settings` first. A test that asks twice through one Upstream keeps its state between
    // the requests; calling this again starts afresh.
    std::unique_ptr<vt::Upstream> upstream(vt::Clocks clocks = {}) {
        return std::make_unique<vt::Upstream>(settings, vt::make_fetcher(settings), std::move(clocks));
    }
    // The age is set after the write, because writing would move the modification time back to the
    // present. It is counted from the real clock, so this goes with an upstream() that was given
    // no fake clocks.
    void put_old_file(std::chrono::seconds age) {
        fs::create_directories(settings.data_folder);
        write(file, old_inventory);
        set_age(file, age, std::chrono::system_clock::now());
    }

    // Declared first, so it is constructed before the fixture server and destroyed after it.
    vt::testing::Deadline deadline;  // a download that never answers fails the test
    FixtureUpstream site;
    TempDir dir;
    vt::Settings settings;
    std::string file;
};

TEST_F(Bells, FirstStartWithoutNetworkAnswers404) {
    site.mode("path=/vantorel/bells.php&status=503");
    vt::Response res = ask(*upstream());
    EXPECT_EQ(res.result_int(), 404);
    EXPECT_EQ(res.body(), "{\"error\":\"not available\"}\n");
    EXPECT_EQ(res[vt::http::field::content_type], "text/plain; charset=utf-8");
    // A failed download must leave nothing behind: an empty or partial file would look fresh by
    // its age and be served from then on.
    EXPECT_FALSE(fs::exists(file));
    // The folder is made anyway, with its missing parents, mode 0755.
    struct stat st {};
    ASSERT_EQ(::stat(settings.data_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Bells, FirstStartWithNetworkDownloadsWritesAndServes) {
    auto up = upstream();
    // The query must not matter, neither for the answer nor for the site's count, which is kept by
    // path alone.
    vt::Response res = ask(*up, "/vantorel/bells.php?_=12345");
    const std::string inventory = fixture_body("vantorel/bells.json");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res[vt::http::field::content_type], "application/json");
    EXPECT_EQ(res.body(), inventory);
    EXPECT_EQ(read_file(file), inventory);
    EXPECT_NE(site.last_headers("/vantorel/bells.php").find("Vantorel/1.0"), std::string::npos);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(settings.data_folder)) ++entries;
    EXPECT_EQ(entries, 1);
    // Fresh now: the next request reads the file only.
    EXPECT_EQ(ask(*up).body(), inventory);
    // Still 1 after two requests, so the second answer cannot have come from the site.
    EXPECT_EQ(site.count("/vantorel/bells.php"), 1);
}

TEST_F(Bells, FileSixDaysOldIsServedWithoutDownload) {
    // 518400 seconds, a day short of the refresh age of 604800.
    put_old_file(6 * 86400s);
    vt::Response res = ask(*upstream());
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), old_inventory);
    EXPECT_EQ(site.count("/vantorel/bells.php"), 0);
}

// Keeping the age matters as much as serving the file: if a failed download touched the
// modification time, the old inventory would pass for fresh and the site would not be asked again
// for another week.
TEST_F(Bells, StaleFileWithTheSiteDownIsServedAndKeepsItsAge) {
    put_old_file(8 * 86400s);
    auto before = mtime(file);
    site.mode("path=/vantorel/bells.php&status=500");
    auto up = upstream();
    // Both rounds use one Upstream, so this also shows that a failure is not remembered to hold
    // back the next attempt.
    for (int i = 1; i <= 2; ++i) {
        vt::Response res = ask(*up);
        EXPECT_EQ(res.result_int(), 200);
        EXPECT_EQ(res.body(), old_inventory);
        EXPECT_EQ(mtime(file), before);
        EXPECT_EQ(site.count("/vantorel/bells.php"), i);  // every request tries again
    }
}

TEST_F(Bells, StaleFileIsReplacedByAGoodDownload) {
    put_old_file(8 * 86400s);
    site.mode("path=/vantorel/bells.php&body=" + std::string(101, 'n'));
    vt::Response res = ask(*upstream());
    EXPECT_EQ(res.body(), std::string(101, 'n'));
    EXPECT_EQ(read_file(file), std::string(101, 'n'));
    // The replaced file starts a new age. With the old file's time it would be stale at once and
    // downloaded again on the next request.
    EXPECT_LT(std::chrono::system_clock::now() - mtime(file), 60s);
}

TEST_F(Bells, DownloadsOf100BytesOrLessAreDiscarded) {
    struct Case { int bytes; bool replaced; };
    // 100 and 101 are the two sides of the limit: 100 bytes leave the old inventory in place, 101
    // replace it.
    for (Case c : {Case{0, false}, Case{1, false}, Case{100, false}, Case{101, true}}) {
        // Put back in every round, so that each size meets the same stale file whatever the round
        // before did to it.
        put_old_file(8 * 86400s);
        site.mode("path=/vantorel/bells.php&bytes=" + std::to_string(c.bytes));
        vt::Response res = ask(*upstream());
        EXPECT_EQ(res.result_int(), 200) << c.bytes;
        EXPECT_EQ(res.body(), c.replaced ? std::string(c.bytes, 'x') : old_inventory) << c.bytes;
    }
    // Without a file, a small download still leaves nothing to serve.
    fs::remove(file);
    site.mode("path=/vantorel/bells.php&bytes=100");
    EXPECT_EQ(ask(*upstream()).result_int(), 404);
    EXPECT_FALSE(fs::exists(file));
}

// Uses a fake wall clock, because a difference of one second could not be held against the real
// one while the test runs.
TEST_F(Bells, RefreshAgeIsExclusive) {
    vt::testing::FakeClocks clocks;
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(clocks.wall_s->load()));
    fs::create_directories(settings.data_folder);
    write(file, old_inventory);
    auto up = upstream(clocks.clocks());

    // Exactly 7 * 86400 seconds still counts as fresh; one second more, below, is stale. Only the
    // modification time changes between the two requests, so the handler has to look at the file's
    // age anew each time.
    set_age(file, 604800s, now);
    ask(*up);
    EXPECT_EQ(site.count("/vantorel/bells.php"), 0);
    set_age(file, 604801s, now);
    ask(*up);
    EXPECT_EQ(site.count("/vantorel/bells.php"), 1);
}

// Where nothing can be written: the data folder's place taken by a file, or
// the file's place by a folder (which can be examined but not read).
struct Unwritable {
    const char* name;
    // Gets the data folder's path, which must not exist yet, and puts the obstacle there.
    std::function<void(const std::string& folder)> make;
};
const Unwritable unwritable[] = {
    {"folder is a file", [](const std::string& folder) {
         // Only the parent is made; the folder's own path becomes a file, so nothing can be
         // created beneath it. Unlike folder permissions, this also stops root.
         fs::create_directories(fs::path(folder).parent_path());
         write(folder, "x");
     }},
    {"file is a folder", [](const std::string& folder) { fs::create_directories(folder + "/bells.json"); }},
};

TEST_F(Bells, WhereNothingCanBeWrittenAGoodDownloadIsServedFromMemory) {
    for (const Unwritable& u : unwritable) {
        SCOPED_TRACE(u.name);
        // The round before left the site answering 503 and its count at 2. Both have to go, since
        // this round expects a good download and a count of 1.
        site.reset();
        // Each obstacle gets a folder of its own, so the rounds cannot meet each other's files.
        settings.data_folder = dir.path() + "/" + u.name + "/Vantorel";
        u.make(settings.data_folder);
        vt::testing::FakeClocks clocks;
        auto up = upstream(clocks.clocks());
        const std::string inventory = fixture_body("vantorel/bells.json");
        vt::Response first = ask(*up);
        EXPECT_EQ(first.result_int(), 200);
        EXPECT_EQ(first.body(), inventory);
        EXPECT_EQ(first[vt::http::field::content_type], "application/json");
        // The header reports the answer as stored although nothing reached the disk: the copy is
        // in memory.
        EXPECT_EQ(first["Cache-Status"], "vantorel; fwd=miss; stored");
        // Kept for the refresh age like the file: answered without another download.
        clocks.advance(3600s);
        vt::Response again = ask(*up);
        EXPECT_EQ(again.result_int(), 200);
        EXPECT_EQ(again.body(), inventory);
        // The age follows the fake clock, which moved 3600 seconds since the download.
        EXPECT_EQ(again["Age"], "3600");
        EXPECT_EQ(site.count("/vantorel/bells.php"), 1);
        // Past it, with the site down, the copy in memory is served stale.
        clocks.advance(std::chrono::seconds(settings.bell_refresh_age_seconds));
        site.mode("path=/vantorel/bells.php&status=503");
        vt::Response stale = ask(*up);
        EXPECT_EQ(stale.result_int(), 200);
        EXPECT_EQ(stale.body(), inventory);
        // The second download was tried and failed, so the answer above is a fallback and not a
        // copy still taken for fresh.
        EXPECT_EQ(site.count("/vantorel/bells.php"), 2);
    }
}

TEST_F(Bells, WhereNothingCanBeWrittenOrReadAndTheSiteIsDownTheAnswerIs404) {
    for (const Unwritable& u : unwritable) {
        SCOPED_TRACE(u.name);
        settings.data_folder = dir.path() + "/" + u.name + "/Vantorel";
        u.make(settings.data_folder);
        site.mode("path=/vantorel/bells.php&status=503");
        // A new Upstream holds no copy in memory, so with the file and the site both out of reach
        // there is nothing left to serve.
        vt::Response res = ask(*upstream());
        EXPECT_EQ(res.result_int(), 404);
        EXPECT_EQ(res.body(), "{\"error\":\"not available\"}\n");
        EXPECT_EQ(res[vt::http::field::content_type], "text/plain; charset=utf-8");
    }
}

TEST(BellTemporaries, OnlyHalfWrittenReplacementsOfTheFileAreRemoved) {
    TempDir dir;
    // Each name misses the pattern bells.json.tmp.number.number in its own way: the file itself,
    // no numbers, a longer base name, another base name.
    const std::vector<std::string> kept = {"bells.json", "bells.json.tmp", "bells.jsonx.tmp.1.0", "other.tmp.1.0"};
    for (const std::string& name : kept) write(dir.path() + "/" + name, "kept");
    for (const char* name : {"bells.json.tmp.4242.0", "bells.json.tmp.1.17"}) write(dir.path() + "/" + name, "{");
    fs::create_directories(dir.path() + "/bells.json.tmp.5.0");  // not a file: left alone
    vt::remove_bell_temporaries(dir.path());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // A folder is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = kept;
    want.push_back("bells.json.tmp.5.0");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    vt::remove_bell_temporaries(dir.path() + "/missing");  // no folder: nothing to do
}

// ---- Whole-file replacement under concurrent readers --------------------------

// Version n: a run of one letter, then "#" and the total size. A reader can
// tell from the bytes alone whether it got one version whole.
std::string version(int n) {
    // Every version has its own length. Version 0 is 65536 bytes, 65530 letters and "#65536";
    // version 100 is 168636 bytes.
    std::size_t size = 64 * 1024 + static_cast<std::size_t>(n) * 1031;
    std::string tail = "#" + std::to_string(size);
    std::string body(size - tail.size(), static_cast<char>('a' + n % 26));
    return body + tail;
}

// A cut body lacks the "#" or gives a size other than its own. A mix of two versions, such as a
// run of 'b' followed by 'a', has its first differing byte at the seam instead of at the "#".
bool whole(const std::string& body) {
    auto hash = body.rfind('#');
    if (body.empty() || hash == std::string::npos) return false;
    if (std::to_string(body.size()) != body.substr(hash + 1)) return false;
    return body.find_first_not_of(body[0]) == hash;
}

struct ReadStats {
    int reads = 0;
    // Counts answers other than 200 as well as bodies that fail whole().
    int partial = 0;
};

// 8 readers ask the bell handler (the file is fresh, so it only reads) while
// `replace` writes versions 1..count.
ReadStats readers_during(vt::Upstream& up, const std::string& file, int count,
                         const std::function<void(const std::string&, const std::string&)>& replace) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, partial{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        // Capturing by reference works because all the threads are joined before the function's
        // locals go away.
        readers.emplace_back([&] {
            while (!done) {
                vt::Response res = ask(up);
                ++reads;
                if (res.result_int() != 200 || !whole(std::string(res.body().view()))) ++partial;
            }
        });
    }
    // The writes run on the calling thread, and the readers are told to stop only after the last
    // one.
    for (int n = 1; n <= count; ++n) replace(file, version(n));
    done = true;
    for (auto& t : readers) t.join();
    return {reads.load(), partial.load()};
}

// Fails every fetch without a network and counts the calls. The count is atomic because eight
// readers share the fetcher.
class NoFetch : public vt::Fetcher {
public:
    vt::FetchResult fetch(const std::string&) override {
        ++calls;
        return {{}, {}, "no network in this test"};
    }
    std::atomic<int> calls{0};
};

// Truncate and write in place, in pieces: what replace_file guards against.
void bad_replace(const std::string& path, const std::string& bytes) {
    // Without O_CREAT the file must already exist. From this open until the last piece is written,
    // a reader finds it empty or short.
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        std::size_t n = std::min<std::size_t>(4096, bytes.size() - at);
        if (::write(fd, bytes.data() + at, n) < 0) break;
        // Gives the readers a chance to run between two pieces.
        std::this_thread::yield();
    }
    ::close(fd);
}

class Replacement : public ::testing::Test {
protected:
    void SetUp() override {
        settings.data_folder = dir.path();
        file = dir.path() + "/bells.json";
        // There has to be a whole version before the first reader starts, and having just been
        // written it is fresh, so the handler does not fetch.
        write(file, version(0));
        auto f = std::make_unique<NoFetch>();
        // Taken before the move. Upstream owns the fetcher afterwards, so this pointer is good
        // only as long as `up` is.
        fetcher = f.get();
        up = std::make_unique<vt::Upstream>(settings, std::move(f), vt::Clocks{});
    }
    vt::testing::Deadline deadline;
    TempDir dir;
    vt::Settings settings;
    std::string file;
    NoFetch* fetcher = nullptr;
    std::unique_ptr<vt::Upstream> up;
};

TEST_F(Replacement, ReadersNeverSeeAPartialFile) {
    auto replace = [](const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(vt::replace_file(path, bytes));
    };
    ReadStats s = readers_during(*up, file, 100, replace);
    // With no reads at all, the check for partial ones would pass without showing anything.
    EXPECT_GT(s.reads, 0);
    EXPECT_EQ(s.partial, 0) << "of " << s.reads << " reads";
    EXPECT_EQ(read_file(file), version(100));
    EXPECT_EQ(fetcher->calls.load(), 0);
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST_F(Replacement, TheCheckCatchesAWriterThatWritesInPlace) {
    // The same readers against truncate-and-write: they must notice.
    ReadStats s;
    // Whether a reader hits the gap is a matter of timing, so up to 20 rounds are tried and the
    // first partial read ends them. `s` holds the last round only.
    for (int round = 0; round < 20 && s.partial == 0; ++round) s = readers_during(*up, file, 100, bad_replace);
    EXPECT_GT(s.partial, 0) << "of " << s.reads << " reads";
}

TEST(ReplaceFile, FailsWithoutTouchingTheTarget) {
    TempDir dir;
    EXPECT_FALSE(vt::replace_file(dir.path() + "/missing/bells.json", "x"));
    std::string target = dir.path() + "/bells.json";
    ASSERT_TRUE(vt::replace_file(target, "first"));
    ::chmod(dir.path().c_str(), 0555);
    // The folder's mode is 0555 here, so no new file can be made or renamed in it. The mode is
    // restored before the checks, so that the folder can be removed whatever they find.
    bool wrote = vt::replace_file(target, "second");
    ::chmod(dir.path().c_str(), 0755);
    if (::geteuid() != 0) {
        EXPECT_FALSE(wrote);  // root ignores folder permissions
    }
    EXPECT_EQ(read_file(target), wrote ? "second" : "first");
}

}  // namespace
