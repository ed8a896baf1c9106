// The proxy handler and its response cache, against the fixture upstream server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deadline.hpp"
#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "paths.hpp"
#include "proxy.hpp"

namespace {

using namespace std::chrono_literals;
using vt::testing::FakeClocks;
using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

// Builds an HTTP/1.1 GET (11 is Beast's encoding of the version) and runs the handler directly on
// the calling thread. The reply is complete on return, so tests may move the clock or change the
// fixture's mode between two calls without waiting for anything.
vt::Response ask(vt::Upstream& up, const std::string& target) {
    vt::Request req{vt::http::verb::get, target, 11};
    vt::Response res;
    vt::proxy(req, res, up);
    return res;
}

// Copies the header into a string that does not depend on the response. A reply without a
// Content-Type gives an empty string, so a comparison fails cleanly.
std::string type_of(const vt::Response& res) { return std::string(res[vt::http::field::content_type]); }

class Proxy : public ::testing::Test {
protected:
    // The members, including up, are built before this runs. A fatal failure here makes gtest skip
    // the test body, so no test goes on to ask a server that never started.
    void SetUp() override { ASSERT_TRUE(fixture.running()) << "fixture upstream server did not start"; }

    // Points the upstream bases and the site's own base address at one server, so the requests the
    // tests count or alter go to the fixture.
    vt::Settings settings_for(const std::string& base) {
        vt::Settings s;
        s.upstream = vt::UpstreamBases::all(base);
        s.site_base_address = base;
        return s;
    }

    // Declaration order matters from here on: up is built from fixture.base() and time.clocks(),
    // so it must come after both. Reverse destruction then ends up before the server and the
    // clocks it was given. gtest makes a new object for each test, so each one starts with its own
    // Upstream.
    vt::testing::Deadline deadline;  // a handler that never answers fails the test
    FixtureUpstream fixture;
    FakeClocks time;
    vt::Upstream up{settings_for(fixture.base()), vt::make_fetcher(settings_for(fixture.base())), time.clocks()};
};

const std::string adsb = "/vantorel/proxy.php?k=adsb&lat=51.5&lon=-0.13";
const std::string adsb_path = "/v2/lat/52/lon/0/dist/250";

TEST_F(Proxy, FreshEntryAnswersWithoutFetching) {
    vt::Response first = ask(up, adsb);
    EXPECT_EQ(first.result_int(), 200);
    EXPECT_EQ(first.body(), fixture_body("v2/point.json"));
    EXPECT_EQ(type_of(first), "application/json");

    // An adsb entry is fresh for 15 s, so at 10 s it still answers. The next request's 51.6 and
    // 0.4 round to 52 and 0 as well, and its _ parameter plays no part in finding the entry.
    time.advance(10s);
    // Same rounded position, another cache-busting value: the same entry.
    vt::Response second = ask(up, "/vantorel/proxy.php?k=adsb&lat=51.6&lon=0.4&_=9");
    EXPECT_EQ(second.result_int(), 200);
    EXPECT_EQ(second.body(), first.body());
    EXPECT_EQ(type_of(second), "application/json");
    EXPECT_EQ(fixture.count(adsb_path), 1);

    time.advance(6s);  // 16 s after the first store
    EXPECT_EQ(ask(up, adsb).result_int(), 200);
    EXPECT_EQ(fixture.count(adsb_path), 2);
}

// Pins the limit to the millisecond: an age of 14999 ms is a hit, 15000 ms is a refetch. It also
// shows that a hit does not renew the entry, since otherwise the last request would find a copy
// only 1 ms old.
TEST_F(Proxy, EntryExactlyAsOldAsTheFreshnessTimeIsStale) {
    ask(up, adsb);
    time.advance(14999ms);
    ask(up, adsb);
    EXPECT_EQ(fixture.count(adsb_path), 1);
    time.advance(1ms);
    ask(up, adsb);
    EXPECT_EQ(fixture.count(adsb_path), 2);
}

TEST_F(Proxy, CopyExactlyAsOldAsTheFreshnessTimeIsNeverAnsweredAsAHit) {
    ask(up, "/vantorel/proxy.php?k=kp");  // fresh for 600 s
    // Set only after the good copy is stored. From now on a fetch fails, so the reply's
    // Cache-Status tells whether the handler answered from the cache alone or tried the source
    // first.
    fixture.mode("path=/products/noaa-planetary-k-index.json&status=500");
    time.advance(599s);
    EXPECT_EQ(ask(up, "/vantorel/proxy.php?k=kp")["Cache-Status"], "vantorel; hit; ttl=1");
    time.advance(1s);
    vt::Response res = ask(up, "/vantorel/proxy.php?k=kp");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res["Age"], "600");
    // At 600 s the remaining time would be 600 - 600 = 0, yet the reply must say ttl=-1: a copy
    // sent as stale never claims a time left that could be read as fresh. Age still gives the true
    // 600, and fwd-status carries the failed fetch's status.
    EXPECT_EQ(res["Cache-Status"], "vantorel; fwd=stale; ttl=-1; fwd-status=500");
}

TEST_F(Proxy, EachSourceKeepsItsOwnFreshnessTime) {
    // kp is fresh for 600 s, adsbmil for 30 s.
    ask(up, "/vantorel/proxy.php?k=kp");
    ask(up, "/vantorel/proxy.php?k=adsbmil");
    // One clock step serves both rows: at 599 s kp has 1 s left and stays at one fetch, while
    // adsbmil is far past its 30 s and needs a second.
    time.advance(599s);
    ask(up, "/vantorel/proxy.php?k=kp");
    ask(up, "/vantorel/proxy.php?k=adsbmil");
    EXPECT_EQ(fixture.count("/products/noaa-planetary-k-index.json"), 1);
    EXPECT_EQ(fixture.count("/v2/mil"), 2);
}

// The first three requests differ in z or x and need a fetch each. The fourth repeats the third
// and must not add one, so each path is counted once.
TEST_F(Proxy, DifferentParametersAreSeparateEntries) {
    ask(up, "/vantorel/proxy.php?k=rvtile&path=/v2/radar/a&z=1&x=0&y=0");
    ask(up, "/vantorel/proxy.php?k=rvtile&path=/v2/radar/a&z=2&x=0&y=0");
    ask(up, "/vantorel/proxy.php?k=rvtile&path=/v2/radar/a&z=2&x=1&y=0");
    ask(up, "/vantorel/proxy.php?k=rvtile&path=/v2/radar/a&z=2&x=1&y=0");
    EXPECT_EQ(fixture.count("/v2/radar/a/256/1/0/0/2/1_1.png"), 1);
    EXPECT_EQ(fixture.count("/v2/radar/a/256/2/0/0/2/1_1.png"), 1);
    EXPECT_EQ(fixture.count("/v2/radar/a/256/2/1/0/2/1_1.png"), 1);
    // The clock has not moved, so this reply comes from the stored entry and checks that binary
    // bytes and their type survive the cache.
    vt::Response tile = ask(up, "/vantorel/proxy.php?k=rvtile&path=/v2/radar/a&z=2&x=1&y=0");
    EXPECT_EQ(type_of(tile), "image/png");
    EXPECT_EQ(tile.body(), fixture_body("v2/radar/tile.png"));
}

TEST_F(Proxy, IrisAddressChangesAtUtcMidnight) {
    using namespace std::chrono;
    // The two wall times lie one second apart, on either side of midnight UTC. Both fetches are
    // counted under the same path, so the day's change does not show in the path itself.
    time.set_wall(sys_days{year{2027} / 1 / 1} - 1s);
    ask(up, "/vantorel/proxy.php?k=iris");
    time.set_wall(sys_days{year{2027} / 1 / 1});
    ask(up, "/vantorel/proxy.php?k=iris");
    EXPECT_EQ(fixture.count("/fdsnws/station/1/query"), 2);
}

TEST_F(Proxy, SourceThatGoesDownIsAnsweredFromTheLastEntry) {
    vt::Response good = ask(up, "/vantorel/proxy.php?k=ndbc");
    ASSERT_EQ(good.result_int(), 200);
    // A 304 or 204 is no error in HTTP, but neither brings a body to store, so they must leave the
    // old copy in place just as 500 and 404 do.
    for (std::string failing : {"status=500", "status=404", "status=304", "status=204"}) {
        fixture.mode("path=/activestations.xml&" + failing);
        // Two days make the copy stale again on each pass. By the fourth it is eight days old and
        // must still be served, so age alone does not remove it.
        time.advance(2 * 86400s);
        vt::Response stale = ask(up, "/vantorel/proxy.php?k=ndbc");
        EXPECT_EQ(stale.result_int(), 200) << failing;
        EXPECT_EQ(stale.body(), good.body()) << failing;
        EXPECT_EQ(type_of(stale), "text/xml") << failing;
    }
    // Back up with something new: the entry is replaced (and sent as the row's type).
    fixture.mode("path=/activestations.xml&body=<stations/>");
    // The clock has not moved since the failed 204 fetch, so this request also shows that a
    // failure does not renew the old copy: the source is asked again at once.
    vt::Response fresh = ask(up, "/vantorel/proxy.php?k=ndbc");
    EXPECT_EQ(fresh.body(), "<stations/>");
    EXPECT_EQ(type_of(fresh), "text/xml");
}

// A type the row accepts passes through as the source wrote it, such as TEXT/PLAIN or
// application/xml with its charset. Another type is replaced by the row's own, so text/html for
// rvmaps becomes application/json. In both cases the nosniff and sandbox headers keep a browser
// from running the body as a page of this site.
TEST_F(Proxy, ForgedAnswersAreSentAsTheRowsTypesAndInert) {
    // sent is the type the fixture claims for the body, served the type the handler must answer
    // with.
    struct Case { const char* query; const char* path; const char* sent; const char* served; };
    const Case cases[] = {
        {"k=rvmaps", "/public/weather-maps.json", "text/html", "application/json"},
        {"k=kiwi", "/kiwisdr_com.js", "text/html; charset=utf-8", "text/plain"},
        {"k=kiwi", "/kiwisdr_com.js", "application/javascript", "text/plain"},
        {"k=schumann", "/new/shm.jpg", "image/svg+xml", "image/jpeg"},
        {"k=ndbc", "/activestations.xml", "application/xhtml+xml", "text/xml"},
        {"k=ndbc", "/activestations.xml", "application/xml; charset=utf-8", "application/xml; charset=utf-8"},
        {"k=usgs&f=all_day", "/earthquakes/feed/v1.0/summary/all_day.geojson", "application/geo+json",
         "application/geo+json"},
        {"k=iem&w=800&h=361", "/cgi-bin/wms/nexrad/n0q.cgi", "text/html", "image/png"},
        {"k=celestrak&g=noaa", "/NORAD/elements/gp.php", "TEXT/PLAIN", "TEXT/PLAIN"},
        {"k=radio", "/json/stations/search", "multipart/x-mixed-replace; boundary=x", "application/json"},
    };
    const std::string script = "<script>fetch('api.php').then(r=>r.text()).then(t=>top.postMessage(t,'*'))</script>";
    for (const auto& c : cases) {
        std::string sent;
        // The type travels inside the mode's query string, where a plain plus would be read as a
        // space: image/svg+xml goes as image/svg%2Bxml.
        for (char ch : std::string(c.sent)) sent += ch == '+' ? "%2B" : ch == ' ' ? "%20" : std::string(1, ch);
        fixture.mode(std::string("path=") + c.path + "&body=" + script + "&type=" + sent);
        // kiwi and ndbc appear twice in the table. Without this step their second case would be
        // answered from the first case's copy and prove nothing.
        time.advance(8 * 86400s);  // every row's copy is stale again
        vt::Response res = ask(up, std::string("/vantorel/proxy.php?") + c.query);
        ASSERT_EQ(res.result_int(), 200) << c.query;
        EXPECT_EQ(type_of(res), c.served) << c.query << " sent as " << c.sent;
        EXPECT_EQ(res["X-Content-Type-Options"], "nosniff") << c.query;
        EXPECT_EQ(res["Content-Security-Policy"], "sandbox; default-src 'none'") << c.query;
        // The cached copy keeps the same type and headers.
        vt::Response again = ask(up, std::string("/vantorel/proxy.php?") + c.query);
        EXPECT_EQ(type_of(again), c.served) << c.query;
        EXPECT_EQ(again["Content-Security-Policy"], "sandbox; default-src 'none'") << c.query;
        // Compares only the 19 characters of "vantorel; hit; ttl=", since the seconds that follow
        // depend on each row's freshness time.
        EXPECT_EQ(again["Cache-Status"].substr(0, 19), "vantorel; hit; ttl=") << c.query;
    }
    // Replies the handler writes itself need the policy too: nope is refused for its key, and kp
    // has no stored copy to fall back on when its fetch fails.
    for (std::string refused : {"/vantorel/proxy.php?k=nope", "/vantorel/proxy.php?k=kp"}) {
        fixture.mode("path=/products/noaa-planetary-k-index.json&status=500");
        vt::Response res = ask(up, refused);
        EXPECT_EQ(res["Content-Security-Policy"], "sandbox; default-src 'none'") << refused;
    }
}

// With no copy to fall back on, the source's 503 is not passed on. The client gets 502 and a fixed
// plain text.
TEST_F(Proxy, SourceNeverReachedAnswers502) {
    fixture.mode("path=/products/noaa-planetary-k-index.json&status=503");
    vt::Response res = ask(up, "/vantorel/proxy.php?k=kp");
    EXPECT_EQ(res.result_int(), 502);
    EXPECT_EQ(res.body(), "The source did not answer. Try again in a minute.\n");
    EXPECT_EQ(type_of(res), "text/plain; charset=utf-8");
    EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");

    // Unreachable host: the same reply, and nothing is cached for next time.
    vt::Settings dead;
    // Port 1 on loopback normally has no listener, so the connection fails without leaving the
    // machine. This covers a fetch that gets no HTTP status at all.
    dead.upstream = vt::UpstreamBases::all("http://127.0.0.1:1");
    vt::Upstream nowhere{dead, vt::make_fetcher(dead), time.clocks()};
    EXPECT_EQ(ask(nowhere, "/vantorel/proxy.php?k=kp").result_int(), 502);
    EXPECT_EQ(ask(nowhere, "/vantorel/proxy.php?k=kp").result_int(), 502);
}

// A missing type is treated differently from a wrong one: schumann turns image/svg+xml into
// image/jpeg, but with no type at all the reply is application/octet-stream.
TEST_F(Proxy, MissingContentTypeBecomesOctetStream) {
    fixture.mode("path=/new/shm.jpg&notype=1");
    vt::Response res = ask(up, "/vantorel/proxy.php?k=schumann");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(type_of(res), "application/octet-stream");
    EXPECT_EQ(res.body(), fixture_body("new/shm.jpg"));
}

TEST_F(Proxy, GzipIsDecodedBeforeStoring) {
    fixture.mode("gzip=1");
    vt::Response res = ask(up, "/vantorel/proxy.php?k=usgs&f=all_day");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), fixture_body("earthquakes/feed/v1.0/summary/all_day.geojson"));
    // The header must go along with the compression. If it stayed on a body already decoded, the
    // client would try to decompress plain JSON.
    EXPECT_EQ(res.count(vt::http::field::content_encoding), 0u);
}

// A 200 with no bytes is a valid entry. If an empty body were taken for "no entry", the later
// request, whose source now fails, would answer 502 instead of 200.
TEST_F(Proxy, EmptyBodyIsStoredAndServed) {
    fixture.mode("path=/kiwisdr_com.js&bytes=0");
    vt::Response first = ask(up, "/vantorel/proxy.php?k=kiwi");
    fixture.mode("path=/kiwisdr_com.js&status=500");
    time.advance(3600s);
    vt::Response later = ask(up, "/vantorel/proxy.php?k=kiwi");
    EXPECT_EQ(first.result_int(), 200);
    EXPECT_EQ(later.result_int(), 200);
    EXPECT_EQ(later.body(), "");
}

TEST_F(Proxy, RefusedQueriesAnswer400WithoutAnyUpstreamRequest) {
    // The refusals cover a missing or empty key, a key in the wrong case, parameters outside their
    // pattern or range (latitude 91 is past 90), a path with dot segments and a broken percent
    // escape.
    for (std::string target : {"/vantorel/proxy.php", "/vantorel/proxy.php?", "/vantorel/proxy.php?k=",
                               "/vantorel/proxy.php?k=KP", "/vantorel/proxy.php?k=kp2",
                               "/vantorel/proxy.php?k=usgs&f=1.0_day", "/vantorel/proxy.php?k=adsb&lat=91&lon=0",
                               "/vantorel/proxy.php?k=celestrak&g=Starlink",
                               "/vantorel/proxy.php?k=rvtile&path=/v2/radar/../x&z=0&x=0&y=0",
                               "/vantorel/proxy.php?k=%zz", "http://127.0.0.1:47813/vantorel/proxy.php?k=nope"}) {
        vt::Response res = ask(up, target);
        EXPECT_EQ(res.result_int(), 400) << target;
        EXPECT_EQ(res.body(), "bad request\n") << target;
        EXPECT_EQ(type_of(res), "text/plain; charset=utf-8") << target;
    }
    // Compares the whole table of counts, not one path, so a request to an unexpected address
    // would show up as well.
    EXPECT_EQ(fixture.counts(), "{}");
}

// The refusal test ends with a target in this same form but with an unknown key. This one shows
// that the form itself is accepted and that the key is read from behind the scheme and host.
TEST_F(Proxy, AbsoluteFormTargetsCarryTheirQuery) {
    vt::Response res = ask(up, "http://127.0.0.1:47813/vantorel/proxy.php?k=ovation");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(res.body(), fixture_body("json/ovation_aurora_latest.json"));
}

TEST_F(Proxy, EveryKeyReachesItsFixtureBody) {
    // The file is not always named like the request: adsb asks for a path with its position in it
    // and gets v2/point.json. The two celestrak rows have different bodies, so they also show that
    // g reaches the source with its case kept and separates the entries.
    const std::pair<const char*, const char*> rows[] = {
        {"k=kp", "products/noaa-planetary-k-index.json"},
        {"k=iem&w=800&h=361", "cgi-bin/wms/nexrad/n0q.png"},
        {"k=iris", "fdsnws/station/1/query.txt"},
        {"k=adsb&lat=0&lon=0", "v2/point.json"},
        {"k=kiwi", "kiwisdr_com.js"},
        {"k=ndbc", "activestations.xml"},
        {"k=usgs&f=all_hour", "earthquakes/feed/v1.0/summary/all_hour.geojson"},
        {"k=radio", "json/stations/search.json"},
        {"k=nexrad", "access/homr/file/nexrad-stations.txt"},
        {"k=rvmaps", "public/weather-maps.json"},
        {"k=rvtile&path=/v2/radar/1766318400&z=3&x=1&y=2", "v2/radar/tile.png"},
        {"k=adsbmil", "v2/mil.json"},
        {"k=ovation", "json/ovation_aurora_latest.json"},
        {"k=schumann", "new/shm.jpg"},
        {"k=celestrak&g=iridium-NEXT", "celestrak/iridium-NEXT.txt"},
        {"k=celestrak&g=fengyun-1c-debris", "celestrak/fengyun-1c-debris.txt"},
    };
    for (auto [query, file] : rows) {
        vt::Response res = ask(up, std::string("/vantorel/proxy.php?") + query);
        EXPECT_EQ(res.result_int(), 200) << query;
        EXPECT_EQ(res.body(), fixture_body(file)) << query;
    }
}

TEST_F(Proxy, CacheOnlyPathAnswersRefusalsAndFreshEntriesWithoutFetching) {
    // Turns the result round: proxy_without_fetch returns true when a fetch is still needed,
    // try_cache when the response is already complete. The target must be one that split_target
    // can parse, because its result is dereferenced directly.
    auto try_cache = [&](const std::string& target, vt::Response& res) {
        return !vt::proxy_without_fetch(vt::split_target(target)->query, vt::Wanted{}, res, up);
    };
    vt::Response refused, missing, fresh, stale;
    EXPECT_TRUE(try_cache("/vantorel/proxy.php?k=nope", refused));
    EXPECT_EQ(refused.result_int(), 400);
    EXPECT_EQ(refused.body(), "bad request\n");

    // When a fetch is needed the response is left without a body, and the call itself sends
    // nothing upstream.
    EXPECT_FALSE(try_cache(adsb, missing));
    EXPECT_EQ(missing.body(), "");
    EXPECT_EQ(fixture.count(adsb_path), 0);

    ask(up, adsb);
    time.advance(14s);
    EXPECT_TRUE(try_cache(adsb, fresh));
    EXPECT_EQ(fresh.result_int(), 200);
    EXPECT_EQ(fresh.body(), fixture_body("v2/point.json"));
    EXPECT_EQ(type_of(fresh), "application/json");

    // 14 + 1 = 15 s reaches the adsb limit. A stale copy is not handed out on this path, even
    // though one is stored: the fetch has to be tried first.
    time.advance(1s);
    EXPECT_FALSE(try_cache(adsb, stale));
    EXPECT_EQ(stale.body(), "");
    EXPECT_EQ(fixture.count(adsb_path), 1);
}

// A fetcher that answers numbered bodies, for the concurrency test.
class NumberedFetcher : public vt::Fetcher {
public:
    // The address is ignored. Each call takes its own number and puts it in both body and type, so
    // a reader can tell whether the two belong together. The yield invites other threads to run in
    // the middle of a fetch.
    vt::FetchResult fetch(const std::string&) override {
        int n = ++calls;
        std::this_thread::yield();
        return {body(n), "application/json; n=" + std::to_string(n), {}};
    }
    // Length and letter both follow from n: 1 gives 1001 times b, 27 gives 1027 times b. The pair
    // repeats only after 97 * 26 = 2522 numbers, more than the test's 1600 requests, so no two
    // fetches share a body.
    static std::string body(int n) { return std::string(1000 + n % 97, static_cast<char>('a' + n % 26)); }
    std::atomic<int> calls{0};
};

TEST(ProxyConcurrency, ReadersSeeWholeEntriesWhileTheyAreReplaced) {
    vt::testing::Deadline deadline;
    FakeClocks time;
    auto fetcher = std::make_unique<NumberedFetcher>();
    // Taken before the pointer is moved. Moving a unique_ptr leaves the object where it is, so the
    // reference holds for as long as up keeps the fetcher.
    NumberedFetcher& numbered = *fetcher;
    vt::Settings s;
    vt::Upstream up{s, std::move(fetcher), time.clocks()};
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The clock is shared, so six steps by any of the threads together age an entry by
                // 30 s.
                time.advance(5s);  // adsbmil is fresh for 30 s: a mix of hits and refetches
                vt::Response res = ask(up, "/vantorel/proxy.php?k=adsbmil");
                std::string typ = type_of(res);
                int n = std::atoi(typ.c_str() + 20);
                // The number behind the 20-character prefix names the one body that may come with
                // it. A type from one entry with the body of another, or a body half replaced,
                // fails the comparison. Threads only set the flag, and it is checked after they
                // are joined.
                if (res.result_int() != 200 || typ.rfind("application/json; n=", 0) != 0 ||
                    res.body() != NumberedFetcher::body(n))
                    torn = true;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(torn);
    // More than one fetch proves that entries were replaced during the run; fewer than 8 * 200 =
    // 1600 proves that some requests were hits. Without both, the check for torn entries would not
    // have been exercised.
    EXPECT_GT(numbered.calls.load(), 1);
    EXPECT_LT(numbered.calls.load(), 1600);
}

}  // namespace
