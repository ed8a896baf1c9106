// Requests that wait on an upstream: identical ones share one fetch, and a
// stale copy is answered when a refetch hangs past the stale wait, while
// the fetch goes on to refresh the copy. Also for the bell file.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "bells.hpp"
#include "deadline.hpp"
#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "held_fetcher.hpp"
#include "proxy.hpp"

namespace {

using namespace std::chrono_literals;
using vt::testing::FakeClocks;
using vt::testing::HeldFetcher;

// Answers collected from the asynchronous handlers.
class Answers {
public:
    vt::Answer sink() {
        return [this](vt::Response&& res) {
            std::lock_guard<std::mutex> g(lock_);
            got_.push_back(std::move(res));
            changed_.notify_all();
        };
    }
    // Waits (generously) until n answers came; the answers so far.
    std::vector<vt::Response> wait_for(std::size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait_for(g, 60s, [&] { return got_.size() >= n; });
        return got_;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> g(lock_);
        return got_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<vt::Response> got_;
};

vt::Request get(const std::string& target) { return vt::Request{vt::http::verb::get, target, 11}; }

std::string header(const vt::Response& res, const char* name) { return std::string(res[name]); }

struct Waiting : ::testing::Test {
    Waiting() {
        settings.stale_wait_milliseconds = 20;  // short, so a hung refetch is not waited for long
        settings.data_folder = dir.path();
    }
    vt::Upstream& make(std::string held) {
        auto f = std::make_unique<HeldFetcher>(std::move(held));
        fetcher = f.get();
        up = std::make_unique<vt::Upstream>(settings, std::move(f), time.clocks(),
                                            [this](std::function<void()> body) {
                                                if (no_threads) throw std::system_error(EAGAIN, std::generic_category());
                                                vt::start_detached_thread(std::move(body));
                                            });
        return *up;
    }
    ~Waiting() override {
        if (fetcher) fetcher->open();  // let every held fetch land before the state goes
    }

    vt::testing::Deadline deadline;  // a handler that never answers fails the test
    vt::testing::TempDir dir;
    vt::Settings settings;
    FakeClocks time;
    HeldFetcher* fetcher = nullptr;
    std::atomic<bool> no_threads{false};  // thread creation fails, as under a process limit
    std::unique_ptr<vt::Upstream> up;
};

TEST_F(Waiting, ConcurrentIdenticalRequestsShareOneFetch) {
    vt::Upstream& u = make("/v2/mil");
    Answers answers;
    for (int i = 0; i < 20; ++i) vt::proxy(get("/vantorel/proxy.php?k=adsbmil&_=" + std::to_string(i)), u, answers.sink());
    ASSERT_TRUE(fetcher->wait_for(1));
    EXPECT_EQ(answers.count(), 0u);  // no copy yet: all wait for the one fetch
    fetcher->open();
    auto got = answers.wait_for(20);
    ASSERT_EQ(got.size(), 20u);
    for (auto& res : got) {
        EXPECT_EQ(res.result_int(), 200);
        EXPECT_EQ(res.body(), "answer 1");
        EXPECT_EQ(header(res, "Cache-Status"), "vantorel; fwd=miss; stored");
    }
    EXPECT_EQ(fetcher->calls(), 1);
}

using vt::testing::wait_until;  // polls, and fails the test when the condition never comes about

TEST_F(Waiting, StaleCopyIsAnsweredWhileTheRefetchHangsAndTheFetchStillLands) {
    vt::Upstream& u = make("/v2/mil");
    const std::string address = settings.upstream.of("adsbmil") + "/v2/mil";
    fetcher->open();
    vt::Response first;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), first, u);
    ASSERT_EQ(first.body(), "answer 1");

    // 750 s later the copy (fresh for 30 s) is 720 s past its time; the refetch hangs.
    fetcher->shut();
    time.advance(750s);
    vt::Response stale;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), stale, u);
    EXPECT_EQ(stale.result_int(), 200);
    EXPECT_EQ(stale.body(), "answer 1");
    EXPECT_EQ(header(stale, "Age"), "750");
    EXPECT_EQ(header(stale, "Cache-Status"), "vantorel; fwd=stale; ttl=-720");
    EXPECT_EQ(header(stale, "X-Content-Type-Options"), "nosniff");
    ASSERT_TRUE(fetcher->wait_for(1));

    // The refetch lands later, in the background, and refreshes the copy.
    fetcher->open();
    wait_until([&] { return u.cache.find(address)->body == "answer 2"; });
    vt::Response fresh;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), fresh, u);
    EXPECT_EQ(fresh.body(), "answer 2");
    EXPECT_EQ(header(fresh, "Age"), "0");
    EXPECT_EQ(header(fresh, "Cache-Status"), "vantorel; hit; ttl=30");
    EXPECT_EQ(fetcher->calls(), 2);
}

TEST_F(Waiting, FailedRefetchAnswersTheCopyWithTheSourceStatus) {
    vt::Upstream& u = make("nothing is held");
    vt::Response first, stale;
    vt::proxy(get("/vantorel/proxy.php?k=kp"), first, u);
    fetcher->fail(true);
    time.advance(601s);
    vt::proxy(get("/vantorel/proxy.php?k=kp"), stale, u);
    EXPECT_EQ(stale.body(), "answer 1");
    EXPECT_EQ(header(stale, "Age"), "601");
    EXPECT_EQ(header(stale, "Cache-Status"), "vantorel; fwd=stale; ttl=-1; fwd-status=503");
}

TEST_F(Waiting, StaleBellFileIsAnsweredWhileTheDownloadHangsAndOneDownloadServesAll) {
    vt::Upstream& u = make("/vantorel/bells.php");
    fetcher->pad_to(200);
    auto file = std::filesystem::path(u.data_folder) / "bells.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << std::string(300, 'o');
    // The file is 8 days old by the test's wall clock.
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(
        std::chrono::system_clock::time_point(std::chrono::seconds(*time.wall_s - 8 * 86400))));

    Answers answers;
    for (int i = 0; i < 10; ++i) vt::bells(get("/vantorel/bells.php"), u, answers.sink());
    auto got = answers.wait_for(10);
    ASSERT_EQ(got.size(), 10u);
    for (auto& res : got) {
        EXPECT_EQ(res.result_int(), 200);
        EXPECT_EQ(res.body(), std::string(300, 'o'));
        EXPECT_EQ(header(res, "Age"), std::to_string(8 * 86400));
        EXPECT_EQ(header(res, "Cache-Status"), "vantorel; fwd=stale; ttl=-86400");
        EXPECT_EQ(header(res, "Content-Security-Policy"), "sandbox; default-src 'none'");
    }
    ASSERT_TRUE(fetcher->wait_for(1));
    fetcher->open();
    wait_until([&] { return vt::testing::read_file(file).rfind("answer 1", 0) == 0; });
    EXPECT_EQ(fetcher->calls(), 1);
}

// A fetch that cannot start (no thread, or beyond the bounds) answers at
// once: the copy when there is one, else 503 with Retry-After; the address is
// released, so the next request fetches it.
TEST_F(Waiting, AFetchThatCannotStartAnswersAtOnceAndLeavesNothingPinned) {
    vt::Upstream& u = make("nothing is held");
    no_threads = true;
    vt::Response busy;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), busy, u);
    EXPECT_EQ(busy.result_int(), 503);
    EXPECT_EQ(header(busy, "Retry-After"), "5");
    EXPECT_EQ(header(busy, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(header(busy, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(busy, "Content-Security-Policy"), "sandbox; default-src 'none'");
    EXPECT_EQ(busy.body(), "Too many fetches are under way. Try again in a few seconds.\n");
    EXPECT_EQ(u.flights.in_flight(), 0u);
    EXPECT_EQ(fetcher->calls(), 0);

    no_threads = false;
    vt::Response fetched;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), fetched, u);
    EXPECT_EQ(fetched.result_int(), 200);
    EXPECT_EQ(fetched.body(), "answer 1");

    // With a stale copy, the copy is the answer.
    time.advance(31s);
    no_threads = true;
    vt::Response stale;
    vt::proxy(get("/vantorel/proxy.php?k=adsbmil"), stale, u);
    EXPECT_EQ(stale.result_int(), 200);
    EXPECT_EQ(stale.body(), "answer 1");
    EXPECT_EQ(header(stale, "Cache-Status"), "vantorel; fwd=stale; ttl=-1");
    EXPECT_EQ(u.flights.in_flight(), 0u);
}

TEST_F(Waiting, BellDownloadThatCannotStartServesTheFileOrNotAvailable) {
    vt::Upstream& u = make("nothing is held");
    fetcher->pad_to(200);
    no_threads = true;
    vt::Response none;
    vt::bells(get("/vantorel/bells.php"), none, u);
    EXPECT_EQ(none.result_int(), 404);
    EXPECT_EQ(none.body(), "{\"error\":\"not available\"}\n");
    no_threads = false;
    vt::Response downloaded;
    vt::bells(get("/vantorel/bells.php"), downloaded, u);
    EXPECT_EQ(downloaded.result_int(), 200);
    EXPECT_EQ(downloaded.body().view().rfind("answer 1", 0), 0u);
    EXPECT_EQ(u.flights.in_flight(), 0u);
}

}  // namespace
