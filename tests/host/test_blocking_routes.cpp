// Requests that wait on an upstream run beside the I/O threads: while more
// of them are stuck than there are I/O threads, the rest of the host answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "fixture_tree.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "upstream.hpp"

namespace {

// A fetcher that holds every call until the test opens the gate.
class HeldFetcher : public vt::Fetcher {
public:
    vt::FetchResult fetch(const std::string&) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return {"held answer", "text/plain", ""};
    }
    // False when fewer than n calls arrive within the (generous) wait.
    bool wait_for(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ >= n; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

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
        EXPECT_EQ(reply.body, "held answer");
    }
}

}  // namespace
