// Sources that limit requests: the request budget's places and line, the
// Retry-After reader, and the proxy against the fixture's RainViewer, which
// answers 429 with Retry-After beyond its limit as the real service does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "budget.hpp"
#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "proxy.hpp"
#include "retry_after.hpp"
#include "row_queries.hpp"
#include "source_table.hpp"
#include "sources.hpp"

namespace {

using namespace std::chrono_literals;
using vt::RequestBudget;
using vt::testing::FakeClocks;
using vt::testing::FixtureUpstream;

// A steady time the test moves by hand.
struct ManualTime {
    std::shared_ptr<std::atomic<long long>> ms = std::make_shared<std::atomic<long long>>(5000000);
    RequestBudget::Now now() const {
        auto m = ms;
        return [m] { return RequestBudget::Time(std::chrono::milliseconds(m->load())); };
    }
    RequestBudget::Time at() const { return RequestBudget::Time(std::chrono::milliseconds(ms->load())); }
    void advance(std::chrono::milliseconds d) { *ms += d.count(); }
};

TEST(RequestBudget, APlaceIsFreeAWholeWindowAfterItsRequestEnds) {
    ManualTime time;
    RequestBudget budget(2, 10s, time.now());
    auto a = budget.take(time.at());
    auto b = budget.take(time.at());
    ASSERT_TRUE(a.place && b.place);
    // Both places under way: the earliest a third could go is a window from now.
    auto c = budget.take(time.at());
    EXPECT_FALSE(c.place);
    EXPECT_EQ(c.expected, time.at() + 10s);

    time.advance(3s);
    a.place.reset();  // ends at +3 s: its place is free at +13 s
    EXPECT_EQ(budget.expected_place(), time.at() + 10s);
    time.advance(9999ms);
    EXPECT_FALSE(budget.take(time.at()).place) << "the window after its end has not passed";
    time.advance(1ms);
    EXPECT_TRUE(budget.take(time.at()).place);
}

TEST(RequestBudget, RequestsBeyondItWaitInOrderOfAsking) {
    ManualTime time;
    RequestBudget budget(1, 1s, time.now());
    auto first = budget.take(time.at());
    ASSERT_TRUE(first.place);
    std::mutex m;
    std::vector<int> order;
    std::vector<std::thread> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.emplace_back([&, i] {
            auto t = budget.take(time.at() + 1h);
            ASSERT_TRUE(t.place);
            // The request ends before it says so, so its window starts before the clock moves on.
            t.place.reset();
            std::lock_guard<std::mutex> g(m);
            order.push_back(i);
        });
        // Each asks after the one before is in line.
        while (budget.expected_place() < time.at() + std::chrono::seconds(i + 1) + 1s) std::this_thread::yield();
    }
    first.place.reset();
    for (int step = 0; step < 4; ++step) {
        time.advance(1s);
        int got = -1;
        while (got < 0) {
            std::lock_guard<std::mutex> g(m);
            if (order.size() == static_cast<std::size_t>(step + 1)) got = order.back();
        }
        // Its place ends with its thread; the next place is free a window after that end.
        waiting[static_cast<std::size_t>(got)].join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(RequestBudget, ALineLongerThanTheDeadlineAnswersAtOnceWithItsEstimate) {
    ManualTime time;
    RequestBudget budget(3, 60s, time.now());
    std::vector<RequestBudget::Place> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::move(*budget.take(time.at()).place));
    // Every place under way: a request may expect one a window from now at the earliest.
    auto t = budget.take(time.at() + 59s);
    EXPECT_FALSE(t.place);
    EXPECT_EQ(t.expected, time.at() + 60s);
}

TEST(RequestBudget, AFreePlaceIsTakenAtOnceThoughTheClockMovedSinceTheDeadlineWasRead) {
    // Each reading of the clock is a millisecond later, as a real clock is some time later.
    auto ms = std::make_shared<std::atomic<long long>>(5000000);
    RequestBudget budget(2, 60s, [ms] { return RequestBudget::Time(std::chrono::milliseconds(++*ms)); });
    auto now = [ms] { return RequestBudget::Time(std::chrono::milliseconds(ms->load())); };
    EXPECT_TRUE(budget.take(now()).place) << "the first place";
    EXPECT_TRUE(budget.take(now()).place) << "the second place";
    EXPECT_FALSE(budget.take(now()).place) << "no third";
}

TEST(RequestBudget, ClosingSendsTheLineAwayAtOnce) {
    ManualTime time;
    RequestBudget budget(1, 60s, time.now());
    auto held = budget.take(time.at());
    ASSERT_TRUE(held.place);
    auto waiting = std::async(std::launch::async, [&] { return budget.take(time.at() + 1h).place.has_value(); });
    while (budget.expected_place() < time.at() + 120s) std::this_thread::yield();  // it is in line
    budget.close();
    EXPECT_FALSE(waiting.get());
    held.place.reset();
    time.advance(61s);
    EXPECT_FALSE(budget.take(time.at()).place) << "nothing is handed out once closed";
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
    auto now = std::chrono::sys_days(std::chrono::year(2027) / 1 / 3) + 14h + 20min;
    struct Case { const char* value; std::optional<long long> seconds; };
    for (auto [value, seconds] : std::vector<Case>{
             {"120", 120}, {" 7 ", 7}, {"0", 0}, {"99999999999999", 999999999},
             {"Sun, 03 Jan 2027 14:22:00 GMT", 120}, {"Sun, 03 Jan 2027 14:19:00 GMT", 0},
             {"", std::nullopt}, {"-5", std::nullopt}, {"1.5", std::nullopt}, {"soon", std::nullopt},
             {"Sun, 03 Jan 2027 14:22:00 UTC", std::nullopt}, {"Sun, 31 Feb 2027 14:22:00 GMT", std::nullopt},
             {"Sunday, 03-Jan-27 14:22:00 GMT", std::nullopt}}) {
        auto got = vt::retry_after_delay(value, now);
        ASSERT_EQ(got.has_value(), seconds.has_value()) << value;
        if (got) {
            EXPECT_EQ(got->count(), *seconds) << value;
        }
    }
}

// The proxy against the fixture's RainViewer.
class Limits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fixture.running()) << "fixture upstream server did not start"; }

    static vt::Settings settings_for(const std::string& base, std::vector<vt::SourceBudget> budgets) {
        vt::Settings s;
        s.upstream = vt::UpstreamBases::all(base);
        s.site_base_address = base;
        s.source_budgets = std::move(budgets);
        return s;
    }

    FixtureUpstream fixture;
};

vt::Response ask(vt::Upstream& up, const std::string& query) {
    vt::Request req{vt::http::verb::get, "/vantorel/proxy.php?" + query, 11};
    vt::Response res;
    vt::proxy(req, res, up);
    return res;
}

std::string tile(int frame, int x, int y) {
    return "k=rvtile&path=/v2/radar/" + std::to_string(1766318400 + frame * 600) + "&size=512&z=2&x=" +
           std::to_string(x) + "&y=" + std::to_string(y);
}

// The most requests that any window of `ms` milliseconds holds.
std::size_t busiest_window(std::vector<long long> times, long long ms) {
    std::sort(times.begin(), times.end());
    std::size_t most = 0, from = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        while (times[i] - times[from] >= ms) ++from;
        most = std::max(most, i - from + 1);
    }
    return most;
}

TEST_F(Limits, TwoPagesAndAPlayPreloadStayWithinTheBudget) {
    // The real limit scaled down in time: 10 requests in any 2 seconds, at the fixture and in the host.
    fixture.rain_limit("requests=10&seconds=2");
    vt::Upstream up(settings_for(fixture.base(), {{"rainviewer", 10, 2}}),
                    vt::make_fetcher(settings_for(fixture.base(), {})), vt::Clocks{});
    // Two pages ask the index and the newest frame's 16 tiles; play asks two older frames.
    std::vector<std::string> asked;
    for (int page = 0; page < 2; ++page) {
        asked.push_back("k=rvmaps");
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) asked.push_back(tile(12, x, y));
    }
    for (int frame = 10; frame < 12; ++frame)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) asked.push_back(tile(frame, x, y));
    // A browser asks one host at most six things at once; two browsers twelve.
    std::atomic<std::size_t> next{0};
    std::vector<int> statuses(asked.size(), 0);
    std::vector<std::future<void>> browsers;
    for (int b = 0; b < 12; ++b)
        browsers.push_back(std::async(std::launch::async, [&] {
            for (std::size_t i; (i = next++) < asked.size();) statuses[i] = static_cast<int>(ask(up, asked[i]).result_int());
        }));
    for (auto& b : browsers) b.get();
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(statuses[i], 200) << asked[i];
    auto times = fixture.rain_times();
    EXPECT_EQ(times.size(), 1u + 16 * 3) << "one upstream request per address";
    EXPECT_EQ(fixture.rain_refused(), 0);
    EXPECT_LE(busiest_window(times, 2000), 10u);
}

TEST_F(Limits, A429IsHonouredUntilItsRetryAfterWithTheCopyOrA429) {
    FakeClocks time;
    fixture.rain_limit("requests=1&seconds=600");
    vt::Upstream up(settings_for(fixture.base(), {}), vt::make_fetcher(settings_for(fixture.base(), {})), time.clocks());
    ASSERT_EQ(ask(up, "k=rvmaps").result_int(), 200);
    time.advance(241s);  // the index is stale: asked again, and the fixture answers 429
    vt::Response copy = ask(up, "k=rvmaps");
    EXPECT_EQ(copy.result_int(), 200) << "the copy held";
    EXPECT_EQ(std::string(copy["Cache-Status"]).find("fwd-status=429") != std::string::npos, true)
        << copy["Cache-Status"];
    long long wait = std::stoll(std::string(copy[vt::http::field::retry_after]));
    EXPECT_GE(wait, 590);
    EXPECT_LE(wait, 600);
    EXPECT_EQ(fixture.count("/public/weather-maps.json"), 2);

    // Until then the service is asked nothing: not the index, not a tile without any copy.
    time.advance(60s);
    vt::Response again = ask(up, "k=rvmaps");
    EXPECT_EQ(again.result_int(), 200);
    EXPECT_EQ(std::stoll(std::string(again[vt::http::field::retry_after])), wait - 60);
    vt::Response none = ask(up, tile(0, 1, 1));
    EXPECT_EQ(none.result_int(), 429);
    EXPECT_EQ(std::stoll(std::string(none[vt::http::field::retry_after])), wait - 60);
    EXPECT_EQ(none.body(), "The source limits requests. Try again later.\n");
    EXPECT_EQ(fixture.rain_times().size(), 1u);
    EXPECT_EQ(fixture.count("/public/weather-maps.json"), 2);
    EXPECT_EQ(fixture.count("/v2/radar/1766318400/512/2/1/1/2/1_1.png"), 0);
    // Other services are not held.
    EXPECT_EQ(ask(up, "k=kp").result_int(), 200);

    time.advance(std::chrono::seconds(wait - 60));
    ask(up, "k=rvmaps");
    EXPECT_EQ(fixture.count("/public/weather-maps.json"), 3) << "asked again once the time has passed";
}

TEST_F(Limits, A429WithoutRetryAfterHoldsTheSourceAMinute) {
    FakeClocks time;
    vt::Upstream up(settings_for(fixture.base(), {}), vt::make_fetcher(settings_for(fixture.base(), {})), time.clocks());
    fixture.mode("path=/v2/mil&status=429&times=1");
    vt::Response first = ask(up, "k=adsbmil");
    EXPECT_EQ(first.result_int(), 429);
    EXPECT_EQ(std::string(first[vt::http::field::retry_after]), "60");
    time.advance(59s);
    EXPECT_EQ(ask(up, "k=adsb&lat=1&lon=2").result_int(), 429) << "the same service, another row";
    EXPECT_EQ(fixture.count("/v2/mil") + fixture.count("/v2/lat/1/lon/2/dist/250"), 1);
    time.advance(1s);
    EXPECT_EQ(ask(up, "k=adsbmil").result_int(), 200);
    EXPECT_EQ(fixture.count("/v2/mil"), 2);
}

TEST_F(Limits, BeyondTheBudgetACopyIsAnsweredAtOnce) {
    FakeClocks time;
    vt::Upstream up(settings_for(fixture.base(), {{"rainviewer", 2, 3600}}),
                    vt::make_fetcher(settings_for(fixture.base(), {})), time.clocks());
    ASSERT_EQ(ask(up, "k=rvmaps").result_int(), 200);
    ASSERT_EQ(ask(up, tile(0, 0, 0)).result_int(), 200);
    time.advance(241s);
    vt::Response copy = ask(up, "k=rvmaps");
    EXPECT_EQ(copy.result_int(), 200);
    EXPECT_EQ(std::string(copy["Cache-Status"]).find("fwd=stale") != std::string::npos, true);
    // Both places were taken 241 s ago and end a window after their requests.
    long long wait = std::stoll(std::string(copy[vt::http::field::retry_after]));
    EXPECT_GE(wait, 3600 - 241 - 1);
    EXPECT_LE(wait, 3600 - 241 + 1);
    EXPECT_EQ(fixture.rain_times().size(), 2u) << "nothing asked beyond the budget";
}

}  // namespace

// Request budgets for every row: the defaults give each service of the table
// one, and the proxy never asks a row beyond its service's budget.
TEST(Budgets, EveryServiceOfTheTableHasOneByDefault) {
    const vt::Settings s = vt::Settings::defaults();
    std::set<std::string> services, budgeted;
    for (const vt::SourceRow& row : vt::source_rows()) services.insert(std::string(row.service));
    for (const vt::SourceBudget& b : s.source_budgets) {
        EXPECT_TRUE(services.count(b.source)) << b.source << " is no service of the table";
        EXPECT_TRUE(budgeted.insert(b.source).second) << b.source << " twice";
        EXPECT_GT(b.requests, 0) << b.source;
        EXPECT_GT(b.window_seconds, 0) << b.source;
    }
    EXPECT_EQ(budgeted, services);
    auto rain = std::find_if(s.source_budgets.begin(), s.source_budgets.end(),
                             [](const vt::SourceBudget& b) { return b.source == "rainviewer"; });
    ASSERT_NE(rain, s.source_budgets.end());
    EXPECT_EQ(rain->requests, 100);
    EXPECT_EQ(rain->window_seconds, 60);
}

TEST_F(Limits, NoRowIsAskedBeyondItsBudgetTheCopyOr503WithRetryAfter) {
    const auto& queries = vt::testing::row_queries();
    ASSERT_EQ(queries.size(), vt::source_rows().size());
    FakeClocks time;
    for (const vt::SourceRow& row : vt::source_rows()) {
        const std::string key(row.key), q = queries.at(key);
        const std::int64_t fresh = row.fresh.count(), window = 2 * fresh;
        // One request in a window twice the freshness time; nobody waits in line.
        vt::Settings s = settings_for(fixture.base(), {{std::string(row.service), 1, window}});
        s.budget_wait_limit_seconds = 0;
        vt::Upstream up(s, vt::make_fetcher(s), time.clocks());
        // The fixture counts requests by path, the query left out.
        std::string path = vt::target(vt::parse_query(q), vt::UpstreamBases::all(""), time.clocks().wall()).address;
        path = path.substr(0, path.find('?'));
        fixture.reset();

        // A failed fetch spends its place too: the next request is not sent.
        fixture.mode("status=500&times=1");
        EXPECT_EQ(ask(up, q).result_int(), 502) << key;
        vt::Response spent = ask(up, q);
        EXPECT_EQ(spent.result_int(), 503) << key;
        EXPECT_EQ(std::string(spent[vt::http::field::retry_after]), std::to_string(window)) << key;
        EXPECT_EQ(std::string(spent[vt::http::field::cache_control]), "no-store") << key;
        EXPECT_EQ(fixture.count(path), 1) << key;

        // A window after the failure ended: asked again, and stored.
        time.advance(std::chrono::seconds(window));
        EXPECT_EQ(ask(up, q).result_int(), 200) << key;
        EXPECT_EQ(fixture.count(path), 2) << key;

        // Stale within the window: the copy, with when to ask again; the source is not asked.
        time.advance(std::chrono::seconds(fresh));
        vt::Response copy = ask(up, q);
        EXPECT_EQ(copy.result_int(), 200) << key;
        EXPECT_EQ(std::string(copy[vt::http::field::retry_after]), std::to_string(window - fresh)) << key;
        EXPECT_EQ(fixture.count(path), 2) << key;
    }
}

TEST_F(Limits, RowsOfOneServiceShareItsBudget) {
    FakeClocks time;
    vt::Settings s = settings_for(fixture.base(), {{"adsb", 1, 60}});
    s.budget_wait_limit_seconds = 0;
    vt::Upstream up(s, vt::make_fetcher(s), time.clocks());
    EXPECT_EQ(ask(up, "k=adsbmil").result_int(), 200);
    EXPECT_EQ(ask(up, "k=adsb&lat=1&lon=2").result_int(), 503);
    EXPECT_EQ(fixture.count("/v2/lat/1/lon/2/dist/250"), 0);
    // Another service is not held by it.
    EXPECT_EQ(ask(up, "k=kp").result_int(), 200);
}
