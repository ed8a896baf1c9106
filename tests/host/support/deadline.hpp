// Bounds on a test's waits. A test waits on threads of the code under test (a
// fetch landing, a timer firing, an answer arriving); on a fault that wait
// would never end. These bounds are generous, reached only on a fault, so the
// test fails with a message naming what it waited for instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vt::testing {

inline constexpr std::chrono::seconds kPatience{60};

// Polls until the condition holds; a failure of the test (and false) when it
// still does not hold after `limit`.
template <class Condition>
bool wait_until(Condition done, const char* what = "the condition",
                std::chrono::steady_clock::duration limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            ADD_FAILURE() << what << " did not come about within "
                          << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A bound on a whole test, for calls that block inside the code under test
// (the synchronous forms of the answering handlers) and cannot be given a
// bound of their own: a test still running after `limit` ends the test
// program with a message naming the test. Hold one as a fixture member. Its
// bound is longer than one wait's, so that a wait with a bound of its own
// fails first, as a failure of the test alone.
class Deadline {
public:
    explicit Deadline(std::chrono::steady_clock::duration limit = 2 * kPatience)
        : name_(current_test()), watch_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (changed_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "%s is still running after %lld s: a wait in it never ended\n", name_.c_str(),
                           static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
              std::fflush(nullptr);
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watch_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    static std::string current_test() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info ? std::string(info->test_suite_name()) + "." + info->name() : "a test";
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::string name_;
    std::thread watch_;  // last: starts once the members it reads are made
};

}  // namespace vt::testing
