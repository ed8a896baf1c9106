// The deadline thread on its own: calls come after their waits, in the order
// of their deadlines, on the timers' thread; pending calls are dropped when
// the timers go; calls asked for from several threads each come once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "deadline.hpp"
#include "timers.hpp"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// What the calls did, in the order they came.
struct Log {
    struct Entry {
        int id;
        Steady::duration after;  // since the call was asked for
        std::thread::id thread;
    };
    void add(int id, Steady::time_point asked) {
        std::lock_guard<std::mutex> g(lock);
        entries.push_back({id, Steady::now() - asked, std::this_thread::get_id()});
        changed.notify_all();
    }
    // The entries once n have come (or the patience is spent: the test then fails on the count).
    std::vector<Entry> wait_for(std::size_t n) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, vt::testing::kPatience, [&] { return entries.size() >= n; });
        return entries;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> entries;
};

TEST(Timers, CallsComeAfterTheirWaitsInDeadlineOrderOnTheTimersThread) {
    vt::testing::Deadline deadline;
    struct Case {
        int id;
        std::chrono::milliseconds wait;
    };
    // Asked for out of order; the deadlines lie far enough apart that their order is certain.
    const Case cases[] = {{3, 300ms}, {0, 0ms}, {2, 150ms}, {1, 50ms}};
    vt::Timers timers;
    Log log;
    for (const auto& c : cases) {
        const auto asked = Steady::now();
        timers.after(c.wait, [&log, id = c.id, asked] { log.add(id, asked); });
    }
    auto got = log.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].id, static_cast<int>(i)) << "call " << i;
    for (const auto& c : cases) {
        const auto& e = got[static_cast<std::size_t>(c.id)];
        EXPECT_GE(e.after, c.wait) << "call " << c.id << " came before its wait";
        EXPECT_NE(e.thread, std::this_thread::get_id()) << "call " << c.id << " ran on the asking thread";
        EXPECT_EQ(e.thread, got[0].thread) << "every call on the one timers thread";
    }
}

TEST(Timers, ACallMayAskForAnother) {
    vt::testing::Deadline deadline;
    vt::Timers timers;
    Log log;
    const auto asked = Steady::now();
    timers.after(0ms, [&] {
        log.add(1, asked);
        timers.after(10ms, [&] { log.add(2, asked); });
    });
    auto got = log.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, 2);
}

TEST(Timers, CallsAskedForFromManyThreadsEachComeOnce) {
    vt::testing::Deadline deadline;
    constexpr int threads = 8, each = 50;
    vt::Timers timers;
    std::vector<std::atomic<int>> came(threads * each);
    std::atomic<int> total{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < threads; ++t) {
        askers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                const int id = t * each + i;
                timers.after(std::chrono::milliseconds(i % 4), [&, id] {
                    ++came[static_cast<std::size_t>(id)];
                    ++total;
                });
            }
        });
    }
    for (auto& a : askers) a.join();
    ASSERT_TRUE(vt::testing::wait_until([&] { return total.load() >= threads * each; }, "every call"));
    for (std::size_t id = 0; id < came.size(); ++id) EXPECT_EQ(came[id].load(), 1) << "call " << id;
}

TEST(Timers, PendingCallsAreDroppedWhenTheTimersGo) {
    vt::testing::Deadline deadline;  // the end of the timers must not wait for the pending call
    std::atomic<bool> called{false};
    std::atomic<int> early{0};
    {
        vt::Timers timers;
        timers.after(1h, [&] { called = true; });
        timers.after(0ms, [&] { ++early; });
        ASSERT_TRUE(vt::testing::wait_until([&] { return early.load() == 1; }, "the call due at once"));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(early.load(), 1);
}

}  // namespace
