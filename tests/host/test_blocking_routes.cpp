// Requests that wait on an upstream run beside the I/O threads: while more
// of them are stuck than there are I/O threads, the rest of the host answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture_tree.hpp"
#include "held_fetcher.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "upstream.hpp"

namespace {

using vt::testing::HeldFetcher;

TEST(BlockingRoutes, StuckUpstreamFetchesDoNotStopTheRest) {
    vt::Settings settings = vt::Settings::defaults();
    settings.keep_recordings = false;  // no data folder of its own: nothing on disk
    auto fetcher = std::make_unique<HeldFetcher>();
    HeldFetcher& held = *fetcher;
    vt::Upstream upstream(settings, std::move(fetcher), vt::Clocks{});
    vt::testing::TestServer server(vt::testing::fixture_tree(), &upstream, settings);

    // Eight proxy requests for distinct addresses, more than the two I/O threads.
    constexpr int stuck = 8;
    std::vector<std::future<vt::testing::Reply>> replies;
    for (int i = 0; i < stuck; ++i) {
        std::string target = "/vantorel/proxy.php?k=adsb&lat=" + std::to_string(i) + "&lon=0";
        replies.push_back(std::async(std::launch::async, [&server, target] {
            return vt::testing::get(server.port(), target, server.host());
        }));
    }
    if (!held.wait_for(stuck)) {
        held.open();  // let the threads go so the test ends instead of hanging
        FAIL() << "the stuck fetches held the server's threads";
    }

    // Everything else still answers.
    auto ping = vt::testing::get(server.port(), "/ping", server.host());
    EXPECT_EQ(ping.status, 204u);
    auto page = vt::testing::get(server.port(), "/vantorel/style.css", server.host());
    EXPECT_EQ(page.status, 200u);

    held.open();
    for (auto& r : replies) {
        auto reply = r.get();
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body.rfind("answer ", 0), 0u) << reply.body;
    }
}

// Distinct misses on a stalled source take only its share of the fetches:
// a few wait for a place, the rest get 503 with Retry-After at once, and an
// uncached healthy source answers meanwhile. When the source recovers, the
// waiting ones are answered.
TEST(BlockingRoutes, AStalledSourceTakesOnlyItsShareOfTheFetches) {
    vt::Settings settings = vt::Settings::defaults();
    settings.keep_recordings = false;  // no data folder of its own: nothing on disk
    settings.fetches_running_limit = 6;
    settings.fetches_running_per_source_limit = 3;
    settings.fetches_queued_per_source_limit = 4;
    auto fetcher = std::make_unique<HeldFetcher>("/v2/lat/");
    HeldFetcher& held = *fetcher;
    vt::Upstream upstream(settings, std::move(fetcher), vt::Clocks{});
    vt::testing::TestServer server(vt::testing::fixture_tree(), &upstream, settings);
    auto miss = [](int i) { return "/vantorel/proxy.php?k=adsb&lat=" + std::to_string(i - 20) + "&lon=1"; };

    constexpr int misses = 40, taken = 3 + 4;  // running and queued
    std::vector<std::unique_ptr<vt::testing::Connection>> waiting;
    for (int i = 0; i < taken; ++i) {
        waiting.push_back(std::make_unique<vt::testing::Connection>(server.port()));
        waiting.back()->send(vt::testing::request_text("GET", miss(i), server.host()));
        while (upstream.flights.in_flight() < static_cast<std::size_t>(i + 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!held.wait_for(3)) {
        held.open();
        FAIL() << "the stalled fetches did not start";
    }
    for (int i = taken; i < misses; ++i) {
        auto reply = vt::testing::get(server.port(), miss(i), server.host());
        EXPECT_EQ(reply.status, 503u) << i;
        EXPECT_EQ(reply.header("Retry-After"), "5");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Content-Security-Policy"), "sandbox; default-src 'none'");
        EXPECT_EQ(reply.body, "Too many fetches are under way. Try again in a few seconds.\n");
    }
    // An uncached healthy source answers while the stalled one holds its share.
    auto healthy = vt::testing::get(server.port(), "/vantorel/proxy.php?k=kp", server.host());
    EXPECT_EQ(healthy.status, 200u);
    EXPECT_EQ(healthy.body.rfind("answer ", 0), 0u);
    EXPECT_EQ(upstream.flights.running(), 3u);

    held.open();
    for (auto& c : waiting) EXPECT_EQ(c->read().status, 200u);
    EXPECT_EQ(held.calls(), taken + 1);
    EXPECT_EQ(upstream.flights.in_flight(), 0u);
}

}  // namespace
