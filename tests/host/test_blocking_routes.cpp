// Requests that wait on an upstream run beside the I/O threads: while more
// of them are stuck than there are I/O threads, the rest of the host answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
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

TEST(BlockingRoutes, StalledSourcesBeyondAnyThreadCountLeaveOthersAnswering) {
    vt::Settings settings = vt::Settings::defaults();
    auto fetcher = std::make_unique<HeldFetcher>("/v2/lat/");
    HeldFetcher& held = *fetcher;
    vt::Upstream upstream(settings, std::move(fetcher), vt::Clocks{});
    vt::testing::TestServer server(vt::testing::fixture_tree(), &upstream, settings);

    // More stalled fetches of distinct addresses than the server has worker threads.
    constexpr int stalled = 80;
    std::vector<std::unique_ptr<vt::testing::Connection>> waiting;
    for (int i = 0; i < stalled; ++i) {
        waiting.push_back(std::make_unique<vt::testing::Connection>(server.port()));
        std::string target = "/vantorel/proxy.php?k=adsb&lat=" + std::to_string(i - 40) + "&lon=1";
        waiting.back()->send(vt::testing::request_text("GET", target, server.host()));
    }
    if (!held.wait_for(stalled)) {
        held.open();
        FAIL() << "the stalled fetches did not all start";
    }
    // An uncached healthy source answers while every stalled one still waits.
    auto healthy = vt::testing::get(server.port(), "/vantorel/proxy.php?k=kp", server.host());
    EXPECT_EQ(healthy.status, 200u);
    EXPECT_EQ(healthy.body.rfind("answer ", 0), 0u);
    held.open();
    for (auto& c : waiting) EXPECT_EQ(c->read().status, 200u);
}

}  // namespace
