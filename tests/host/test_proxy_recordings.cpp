// The proxy with its recordings: a restart answers what was fetched before
// it, with the age counted from the fetch; a refetch is conditional and a 304
// renews the copy; `at` answers from the recordings only.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixture_upstream.hpp"
#include "http_date.hpp"
#include "recording_host.hpp"

namespace {

using namespace std::chrono_literals;
using vt::testing::RecordingHost;
using vt::testing::TempDir;

std::string header(const vt::Response& res, vt::http::field f) { return std::string(res[f]); }
std::string header(const vt::Response& res, const char* name) { return std::string(res[name]); }
std::string body(const vt::Response& res) { return std::string(res.body().view()); }

// One key of each kind: JSON, pictures (tiles, the radar composite, the
// spectrogram), text, and one with parameters in its address.
const std::vector<std::string> keys = {
    "/vantorel/proxy.php?k=kp",
    "/vantorel/proxy.php?k=usgs&f=all_day",
    "/vantorel/proxy.php?k=adsb&lat=51.5&lon=-0.13",
    "/vantorel/proxy.php?k=rvtile&path=/v2/radar/abc123&z=2&x=1&y=3",
    "/vantorel/proxy.php?k=iem&w=620&h=280",
    "/vantorel/proxy.php?k=schumann",
    "/vantorel/proxy.php?k=celestrak&g=starlink",
};

class Recorded : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host{dir.path() + "/Vantorel"};
};

TEST_F(Recorded, ARestartWithTheSourcesDownAnswersEveryKeyAsFetchedWithItsAge) {
    host.start();
    std::vector<std::string> before, tags, fetched;
    for (const auto& k : keys) {
        vt::Response r = host.ask(k);
        ASSERT_EQ(r.result_int(), 200) << k;
        before.push_back(body(r));
        tags.push_back(header(r, vt::http::field::etag));
        fetched.push_back(header(r, vt::http::field::last_modified));
        EXPECT_EQ(before.back(), host.fetcher->current(host.address_of(k))) << k;
    }
    host.stop();

    // Three hours later, and nothing answers.
    host.time.advance(3h);
    *host.time.wall_s += 3 * 3600;
    host.start();
    host.fetcher->fail(true);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto t = host.target_of(keys[i]);
        vt::Response r = host.ask(keys[i]);
        ASSERT_EQ(r.result_int(), 200) << keys[i];
        EXPECT_EQ(body(r), before[i]) << keys[i];
        // The same validators as before the restart, for a cache in front.
        EXPECT_FALSE(tags[i].empty()) << keys[i];
        EXPECT_EQ(header(r, vt::http::field::etag), tags[i]) << keys[i];
        EXPECT_EQ(header(r, vt::http::field::last_modified), fetched[i]) << keys[i];
        EXPECT_EQ(header(r, vt::http::field::age), "10800") << keys[i];
        EXPECT_EQ(header(r, "Cache-Status"), "vantorel; fwd=stale; ttl=" + std::to_string(t.fresh.count() - 10800) +
                                                 "; fwd-status=503")
            << keys[i];
        EXPECT_EQ(host.fetcher->calls(t.address), 1) << keys[i] << ": the source was asked first";
    }
}

TEST_F(Recorded, ARecordingStillFreshAfterARestartIsAHitAndAStaleOneIsRefetched) {
    host.start();
    const std::string kp = "/vantorel/proxy.php?k=kp";                          // fresh 600 s
    const std::string adsb = "/vantorel/proxy.php?k=adsb&lat=51.5&lon=-0.13";  // fresh 15 s
    ASSERT_EQ(host.ask(kp).result_int(), 200);
    ASSERT_EQ(host.ask(adsb).result_int(), 200);
    host.stop();

    host.time.advance(60s);
    *host.time.wall_s += 60;
    host.start();
    vt::Response hit = host.ask(kp);
    EXPECT_EQ(hit.result_int(), 200);
    EXPECT_EQ(header(hit, vt::http::field::age), "60");
    EXPECT_EQ(header(hit, "Cache-Status"), "vantorel; hit; ttl=540");
    EXPECT_EQ(host.fetcher->calls(host.address_of(kp)), 0);

    vt::Response refetched = host.ask(adsb);
    EXPECT_EQ(refetched.result_int(), 200);
    EXPECT_EQ(header(refetched, "Cache-Status"), "vantorel; fwd=stale; stored");
    EXPECT_EQ(host.fetcher->calls(host.address_of(adsb)), 1);
}

// A stale recording is the copy the stale rules use: a refetch that takes
// longer than the stale wait gets the recording, marked stale with its age.
TEST_F(Recorded, AStaleRecordingIsTheCopyAnsweredWhenTheRefetchOutlastsTheStaleWait) {
    host.start();
    const std::string kp = "/vantorel/proxy.php?k=kp";
    ASSERT_EQ(host.ask(kp).result_int(), 200);
    const std::string recorded = host.fetcher->current(host.address_of(kp));
    host.stop();

    host.time.advance(3h);
    *host.time.wall_s += 3 * 3600;
    host.settings.stale_wait_milliseconds = 1;  // the refetch below never lands in time
    host.start();
    host.fetcher->hold(true);
    vt::Response r = host.ask(kp);
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_TRUE(body(r) == recorded);
    EXPECT_EQ(header(r, vt::http::field::age), "10800");
    EXPECT_EQ(header(r, "Cache-Status"), "vantorel; fwd=stale; ttl=-10200");
    host.fetcher->hold(false);  // the refetch still lands, after the answer
}

TEST_F(Recorded, ARefetchSendsTheValidatorsAndA304RenewsTheFetchTime) {
    host.start(/*validators=*/true);
    const std::string kp = "/vantorel/proxy.php?k=kp";
    const std::string address = host.address_of(kp);
    const long long first_fetch = *host.time.wall_s;
    vt::Response first = host.ask(kp);
    ASSERT_EQ(first.result_int(), 200);
    EXPECT_TRUE(host.fetcher->last_sent(address).etag.empty()) << "nothing to revalidate yet";

    host.time.advance(700s);
    *host.time.wall_s += 700;
    vt::Response renewed = host.ask(kp);
    EXPECT_EQ(renewed.result_int(), 200);
    EXPECT_EQ(body(renewed), body(first));
    EXPECT_EQ(host.fetcher->last_sent(address).etag, "\"v0\"");
    EXPECT_EQ(host.fetcher->last_sent(address).last_modified, "Mon, 21 Dec 2026 12:00:00 GMT");
    EXPECT_EQ(host.fetcher->calls(address), 2);
    vt::Response now = host.ask(kp);
    EXPECT_EQ(header(now, vt::http::field::age), "0") << "the 304 made the copy new";
    // The same bytes keep their tag; Last-Modified is the renewal.
    EXPECT_EQ(header(now, vt::http::field::etag), header(first, vt::http::field::etag));
    EXPECT_EQ(header(now, vt::http::field::last_modified),
              vt::http_date(std::chrono::system_clock::time_point(std::chrono::seconds(first_fetch + 700))));
    host.stop();

    // After a restart the age counts from the renewal, not from the first fetch.
    host.time.advance(100s);
    *host.time.wall_s += 100;
    host.start(true);
    vt::Response after = host.ask(kp);
    EXPECT_EQ(body(after), body(first));
    EXPECT_EQ(header(after, vt::http::field::age), "100");
    EXPECT_EQ(host.fetcher->calls(address), 0);
    // Between the first fetch and the renewal the bytes stood since the first fetch.
    vt::Response past = host.ask(kp + "&at=" + std::to_string(first_fetch + 10));
    EXPECT_EQ(past.result_int(), 200);
    EXPECT_EQ(header(past, vt::http::field::date),
              vt::http_date(std::chrono::system_clock::time_point(std::chrono::seconds(first_fetch))));
}

TEST_F(Recorded, AtAnswersTheNewestRecordingAtOrBeforeTheInstantAndNeverAsksTheSource) {
    host.start();
    const std::string kp = "/vantorel/proxy.php?k=kp";
    const std::string address = host.address_of(kp);
    const long long t0 = *host.time.wall_s;
    ASSERT_EQ(host.ask(kp).result_int(), 200);
    const std::string v0 = host.fetcher->current(address);
    host.time.advance(700s);
    *host.time.wall_s += 700;
    const long long t1 = *host.time.wall_s;
    host.fetcher->change(address);
    ASSERT_EQ(host.ask(kp).result_int(), 200);
    const std::string v1 = host.fetcher->current(address);
    host.time.advance(50s);
    *host.time.wall_s += 50;
    const long long now = *host.time.wall_s;
    host.up->recorder.flush();

    struct Case {
        std::string at;
        unsigned status;
        std::string body;       // "" for an answer without a recording
        long long date = 0;     // the Date of a recorded answer
    };
    const std::string none = "Nothing was recorded from this source at or before that time.\n";
    const std::vector<Case> cases = {
        {std::to_string(t0 - 1), 404, none},
        {std::to_string(t0), 200, v0, t0},
        {std::to_string(t0 + 300), 200, v0, t0},
        {std::to_string(t1 - 1), 200, v0, t0},
        {std::to_string(t1), 200, v1, t1},
        {std::to_string(now), 200, v1, t1},
        {std::to_string(now + 1), 400, "bad request\n"},            // the future
        {std::to_string(now - 2592000 - 1), 400, "bad request\n"},  // more than 30 days back
        {"", 400, "bad request\n"},
        {"yesterday", 400, "bad request\n"},
    };
    auto check = [&](const char* run) {
        const std::size_t held = host.up->cache.size();
        const int asked = host.fetcher->calls();
        for (const Case& c : cases) {
            vt::Response r = host.ask(kp + "&at=" + c.at);
            EXPECT_EQ(r.result_int(), c.status) << run << " at=" << c.at;
            EXPECT_EQ(body(r), c.body) << run << " at=" << c.at;
            if (c.date) {
                EXPECT_EQ(header(r, vt::http::field::date),
                          vt::http_date(std::chrono::system_clock::time_point(std::chrono::seconds(c.date))))
                    << run << " at=" << c.at;
            }
            if (c.status != 400) {
                EXPECT_EQ(header(r, "X-Recorded-Since"), std::to_string(t0)) << run << " at=" << c.at;
            }
        }
        EXPECT_EQ(host.fetcher->calls(), asked) << run << ": at never asks the source";
        EXPECT_EQ(host.up->cache.size(), held) << run << ": at adds nothing to the cache";
    };
    check("with the newest in memory");
    host.stop();
    host.start();
    check("after a restart, from the recordings alone");

    // A key never fetched has no past, and asking for it fetches nothing.
    vt::Response never = host.ask("/vantorel/proxy.php?k=usgs&f=all_week&at=" + std::to_string(now));
    EXPECT_EQ(never.result_int(), 404);
    EXPECT_EQ(header(never, "X-Recorded-Since"), "");
    EXPECT_EQ(host.fetcher->calls(), 0);
}

// The address at an instant is the one built then: the iris row carries the
// UTC date, so yesterday's recording is found by an instant of yesterday.
TEST_F(Recorded, AtFindsTheAddressAsItWasBuiltAtTheInstant) {
    host.start();
    const std::string iris = "/vantorel/proxy.php?k=iris";
    const long long yesterday = *host.time.wall_s;
    ASSERT_EQ(host.ask(iris).result_int(), 200);
    const std::string recorded = host.fetcher->current(host.address_of(iris));
    *host.time.wall_s += 86400;
    host.time.advance(std::chrono::hours(24));
    host.up->recorder.flush();
    vt::Response then = host.ask(iris + "&at=" + std::to_string(yesterday + 60));
    EXPECT_EQ(then.result_int(), 200);
    EXPECT_TRUE(body(then) == recorded);
    EXPECT_EQ(host.ask(iris + "&at=" + std::to_string(*host.time.wall_s)).result_int(), 404) << "today's address";
}

TEST_F(Recorded, AnAnswerTooLargeForTheCacheIsNotRecorded) {
    host.settings.cache_limit_bytes = 64 * 1024;  // a quarter of it is the largest entry kept
    host.start();
    const std::string big = "/vantorel/proxy.php?k=usgs&f=2.5_month";
    const std::string small = "/vantorel/proxy.php?k=usgs&f=all_day";
    host.fetcher->pad_to(20 * 1024);
    EXPECT_EQ(host.ask(big).result_int(), 200);
    host.fetcher->pad_to(0);
    EXPECT_EQ(host.ask(small).result_int(), 200);
    host.up->recorder.flush();
    EXPECT_FALSE(host.up->recorder.newest(host.address_of(big)));
    EXPECT_TRUE(host.up->recorder.newest(host.address_of(small)));
}

}  // namespace
