// The fetches under way: one run per key, bounded in total and per group, a
// queue that runs on the threads that come free, and keys that are released
// and answered whenever a run cannot start (bounds, no thread, closing),
// including under a real process limit.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "flights.hpp"

namespace {

using namespace std::chrono_literals;
constexpr int refused = -1;  // the result a key gets when its run cannot start

// Work the test holds: every run waits until the valve opens.
class Valve {
public:
    std::function<int()> work(int value) {
        return [this, value] {
            std::unique_lock<std::mutex> lock(mutex_);
            ++held_;
            ++runs_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            --held_;
            return value;
        };
    }
    // False when fewer than n runs are held within the (generous) wait.
    bool wait_for(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return held_ >= n; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    int runs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0, runs_ = 0;
    bool open_ = false;
};

// Opens the valve when the test ends, early or not, so the fetches it holds
// can land before the flights go (their destructor waits for them).
struct OpenAtExit {
    Valve& valve;
    ~OpenAtExit() { valve.open(); }
};

// Results landed, by key.
class Landings {
public:
    std::function<void(const int&)> sink(std::string key) {
        return [this, key](const int& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.emplace_back(key, r);
            changed_.notify_all();
        };
    }
    // Waits (generously) until n results came; the results so far.
    std::vector<std::pair<std::string, int>> wait_for(std::size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return got_.size() >= n; });
        return got_;
    }
    std::vector<std::pair<std::string, int>> now() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }
    std::size_t count_of(int result) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (auto& [k, r] : got_) n += r == result;
        return n;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, int>> got_;
};

// The real thread starter, counted; it can be told to fail the next starts.
class Starter {
public:
    vt::ThreadStarter fn() {
        return [this](std::function<void()> body) {
            if (fail_next_ > 0) {
                --fail_next_;
                fail_();
            }
            ++started_;
            vt::start_detached_thread(std::move(body));
        };
    }
    void fail(int times, std::function<void()> how) {
        fail_ = std::move(how);
        fail_next_ = times;
    }
    int started() const { return started_; }

private:
    std::atomic<int> started_{0}, fail_next_{0};
    std::function<void()> fail_;
};

std::string key(const std::string& group, int i) { return group + "/" + std::to_string(i); }

TEST(Flights, OneRunPerKeyServesEveryWaiter) {
    Valve valve;
    Landings landed;
    Starter starter;
    vt::Flights<int> flights(vt::FlightLimits{4, 4, 4}, refused, starter.fn());
    OpenAtExit open_at_exit{valve};
    EXPECT_EQ(flights.join("a", "g", valve.work(7), landed.sink("a")), vt::Joined::started);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(flights.join("a", "g", valve.work(8), landed.sink("a")), vt::Joined::waiting);
    ASSERT_TRUE(valve.wait_for(1));
    EXPECT_EQ(flights.in_flight(), 1u);
    valve.open();
    auto got = landed.wait_for(5);
    ASSERT_EQ(got.size(), 5u);
    for (auto& [k, r] : got) EXPECT_EQ(r, 7);
    EXPECT_EQ(valve.runs(), 1);
    EXPECT_EQ(starter.started(), 1);
    EXPECT_EQ(flights.in_flight(), 0u);
    EXPECT_EQ(flights.running(), 0u);
}

// Many distinct misses on one stalled source: only its share of threads
// runs, its queue holds a few more, and the rest is refused at once instead
// of each taking a thread. When the source answers again, the queued keys
// run on the same threads and nothing stays registered.
TEST(Flights, DistinctMissesOnAStalledSourceStayWithinItsBound) {
    Valve valve;
    Landings landed;
    Starter starter;
    constexpr int misses = 200, per_group = 3, queued = 5;
    vt::Flights<int> flights(vt::FlightLimits{8, per_group, queued}, refused, starter.fn());
    OpenAtExit open_at_exit{valve};
    int started = 0, waiting = 0, refusals = 0;
    for (int i = 0; i < misses; ++i) {
        switch (flights.join(key("stalled", i), "stalled", valve.work(i), landed.sink(key("stalled", i)))) {
            case vt::Joined::started: ++started; break;
            case vt::Joined::queued: ++waiting; break;
            case vt::Joined::refused: ++refusals; break;
            case vt::Joined::waiting: ADD_FAILURE() << "distinct keys never share a run"; break;
        }
    }
    EXPECT_EQ(started, per_group);
    EXPECT_EQ(waiting, queued);
    EXPECT_EQ(refusals, misses - per_group - queued);
    // The refused ones are answered already, each released.
    EXPECT_EQ(landed.count_of(refused), static_cast<std::size_t>(misses - per_group - queued));
    EXPECT_EQ(flights.in_flight(), static_cast<std::size_t>(per_group + queued));
    ASSERT_TRUE(valve.wait_for(per_group));
    EXPECT_EQ(flights.running(), static_cast<std::size_t>(per_group));
    EXPECT_EQ(flights.queued(), static_cast<std::size_t>(queued));

    valve.open();
    auto got = landed.wait_for(misses);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(misses));
    EXPECT_EQ(valve.runs(), per_group + queued);
    EXPECT_EQ(starter.started(), per_group);  // the queued keys ran on the threads that came free
    EXPECT_EQ(flights.in_flight(), 0u);
    EXPECT_EQ(flights.running(), 0u);
    // A refused key can be asked again and runs.
    EXPECT_EQ(flights.join(key("stalled", misses - 1), "stalled", [] { return 99; },
                           landed.sink("again")),
              vt::Joined::started);
    EXPECT_EQ(landed.wait_for(misses + 1).back(), std::make_pair(std::string("again"), 99));
}

TEST(Flights, HealthySourcesAnswerWhileAStalledOneIsAtItsBound) {
    Valve valve;
    Landings landed;
    vt::Flights<int> flights(vt::FlightLimits{4, 2, 2}, refused);
    OpenAtExit open_at_exit{valve};
    for (int i = 0; i < 4; ++i) flights.join(key("stalled", i), "stalled", valve.work(i), landed.sink("stalled"));
    ASSERT_TRUE(valve.wait_for(2));
    // Two healthy sources, several keys each, each answering at once.
    for (int i = 0; i < 6; ++i) {
        for (const char* g : {"kp", "usgs"}) {
            EXPECT_EQ(flights.join(key(g, i), g, [i] { return 100 + i; }, landed.sink(g)), vt::Joined::started)
                << g << " " << i;
            landed.wait_for(landed.now().size() + 1);
        }
    }
    auto got = landed.now();
    ASSERT_EQ(got.size(), 12u);
    for (auto& [g, r] : got) EXPECT_NE(g, "stalled");
    EXPECT_EQ(valve.held(), 2);
    EXPECT_EQ(flights.queued(), 2u);
    valve.open();
    EXPECT_EQ(landed.wait_for(16).size(), 16u);
}

// The total bound holds across groups: with every place taken by stalled
// sources, a healthy one waits in its queue and runs on the first free thread.
TEST(Flights, TheTotalBoundQueuesAcrossGroups) {
    Valve valve;
    Landings landed;
    Starter starter;
    vt::Flights<int> flights(vt::FlightLimits{3, 2, 4}, refused, starter.fn());
    OpenAtExit open_at_exit{valve};
    flights.join("a/1", "a", valve.work(1), landed.sink("a/1"));
    flights.join("a/2", "a", valve.work(2), landed.sink("a/2"));
    flights.join("b/1", "b", valve.work(3), landed.sink("b/1"));
    ASSERT_TRUE(valve.wait_for(3));
    EXPECT_EQ(flights.join("c/1", "c", [] { return 4; }, landed.sink("c/1")), vt::Joined::queued);
    EXPECT_EQ(flights.running(), 3u);
    EXPECT_TRUE(landed.now().empty());
    valve.open();
    auto got = landed.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(starter.started(), 3);
}

// A run that cannot start, whatever the starter throws, releases its key and
// answers its waiter; the next request for the key starts a run of its own.
TEST(Flights, AFailedStartReleasesTheKeyAndAnswers) {
    const struct {
        const char* name;
        std::function<void()> fail;
    } cases[] = {
        {"no thread (EAGAIN)", [] { throw std::system_error(EAGAIN, std::generic_category()); }},
        {"no memory", [] { throw std::bad_alloc(); }},
        {"anything else", [] { throw std::runtime_error("no"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Landings landed;
        Starter starter;
        vt::Flights<int> flights(vt::FlightLimits{4, 4, 4}, refused, starter.fn());
        starter.fail(1, c.fail);
        EXPECT_EQ(flights.join("k", "g", [] { return 5; }, landed.sink("k")), vt::Joined::refused);
        ASSERT_EQ(landed.now().size(), 1u);
        EXPECT_EQ(landed.now()[0].second, refused);
        EXPECT_EQ(flights.in_flight(), 0u);
        EXPECT_EQ(flights.running(), 0u);
        EXPECT_EQ(flights.join("k", "g", [] { return 5; }, landed.sink("k")), vt::Joined::started);
        EXPECT_EQ(landed.wait_for(2).back().second, 5);
    }
}

TEST(Flights, ARunThatThrowsLandsAsAnEmptyResultAndFreesItsPlace) {
    Landings landed;
    vt::Flights<int> flights(vt::FlightLimits{1, 1, 1}, refused);
    flights.join("bad", "g", []() -> int { throw std::runtime_error("broken"); }, landed.sink("bad"));
    EXPECT_EQ(landed.wait_for(1).at(0).second, 0);
    while (flights.running() != 0) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(flights.join("good", "g", [] { return 3; }, landed.sink("good")), vt::Joined::started);
    EXPECT_EQ(landed.wait_for(2).back().second, 3);
}

// Going away: queued keys are answered at once and never run; the run under
// way still lands, and only it is waited for.
TEST(Flights, ClosingRefusesTheQueueAndLetsRunningFetchesLand) {
    Valve valve;
    Landings landed;
    auto flights = std::make_unique<vt::Flights<int>>(vt::FlightLimits{1, 1, 4}, refused);
    OpenAtExit open_at_exit{valve};
    flights->join("run", "g", valve.work(1), landed.sink("run"));
    ASSERT_TRUE(valve.wait_for(1));
    for (const char* k : {"q1", "q2"})
        for (int i = 0; i < 2; ++i) flights->join(k, "g", valve.work(2), landed.sink(k));
    std::thread closing([&] { flights.reset(); });
    auto got = landed.wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    for (auto& [k, r] : got) {
        EXPECT_NE(k, "run");
        EXPECT_EQ(r, refused);
    }
    valve.open();
    closing.join();
    got = landed.now();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got.back(), std::make_pair(std::string("run"), 1));
    EXPECT_EQ(valve.runs(), 1);
}

// Under a real process limit (RLIMIT_NPROC, in a child process running as a
// user of its own, since the limit is not enforced for root), thread creation
// fails: every key that cannot get a thread is answered and released, and
// once threads can be made again new keys run.
TEST(Flights, ARealProcessLimitLeavesNoKeyPinned) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe_fds[0]);
        auto fail = [&](const std::string& why) {
            (void)!::write(pipe_fds[1], why.data(), why.size());
            ::_exit(1);
        };
        // The child is one thread; allow it two more. A fresh user id holds no other process.
        rlimit low{};
        ::getrlimit(RLIMIT_NPROC, &low);
        low.rlim_cur = 3;
        const uid_t uid = static_cast<uid_t>(2000000 + ::getpid());
        if (::setrlimit(RLIMIT_NPROC, &low) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 ||
            ::setuid(uid) != 0)
            ::_exit(77);
        Valve valve;
        Landings landed;
        int started = 0, refusals = 0;
        {
            vt::Flights<int> flights(vt::FlightLimits{16, 16, 16}, refused);
            for (int i = 0; i < 10; ++i) {
                auto joined = flights.join(key("k", i), "g", valve.work(i), landed.sink(key("k", i)));
                started += joined == vt::Joined::started;
                refusals += joined == vt::Joined::refused;
            }
            if (started < 1 || started > 2 || started + refusals != 10)
                fail("started " + std::to_string(started) + ", refused " + std::to_string(refusals));
            if (landed.count_of(refused) != static_cast<std::size_t>(refusals)) fail("a refused key was not answered");
            if (flights.in_flight() != static_cast<std::size_t>(started)) fail("a refused key stayed registered");
            valve.open();
            if (landed.wait_for(10).size() != 10) fail("a started key did not land");
            // Still under the same limit: once the threads have ended, a new key runs.
            Landings later;
            while (flights.join("later", "g", [] { return 42; }, later.sink("later")) != vt::Joined::started)
                std::this_thread::sleep_for(5ms);
            while (later.count_of(42) == 0) std::this_thread::sleep_for(1ms);
            if (flights.in_flight() != 0) fail("keys left registered");
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string why;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "setting a process limit for a user of its own needs root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << why;
}

}  // namespace
