// The idle rule and the watchdog on an injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "clock.hpp"
#include "watchdog.hpp"

namespace {

TEST(IdleRule, MoreThanTheLimitEnds) {
    struct Case {
        std::int64_t now, last;
        bool idle;
    };
    const Case cases[] = {
        {1000, 1000, false}, {1240, 1000, false}, {1241, 1000, true},
        {1239, 1000, false}, {5000, 1000, true},
        // A clock moved back delays the end by as much.
        {900, 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vt::idle_too_long(c.now, c.last, 240), c.idle) << c.now << " - " << c.last;
}

TEST(Watchdog, EndsOnlyAfterMoreThan240SecondsOfSilence) {
    std::atomic<std::int64_t> now{10'000};
    vt::LastSeenClock clock([&] { return now.load(); });
    EXPECT_EQ(clock.last(), 10'000);  // starts at the start time
    int ended = 0;
    vt::Watchdog dog(clock, 20, 240, [&] { ++ended; });

    now = 10'240;
    EXPECT_FALSE(dog.check());
    now = 10'241;
    EXPECT_TRUE(dog.check());
    EXPECT_EQ(ended, 1);

    // A request resets the silence.
    clock.touch();
    EXPECT_EQ(clock.last(), 10'241);
    now = 10'481;
    EXPECT_FALSE(dog.check());
    // The system clock moved forward by more than the limit.
    now = 20'000;
    EXPECT_TRUE(dog.check());
    EXPECT_EQ(ended, 2);
}

// The watchdog thread runs for the life of the process, so what it reads
// lives as long: allocated once, held by a global, never freed.
struct BackgroundWorld {
    std::atomic<std::int64_t> now{0};
    std::atomic<int> ended{0};
    vt::LastSeenClock clock{[this] { return now.load(); }};
    vt::Watchdog dog{clock, 1, 2, [this] { ++ended; }};
};
BackgroundWorld* background_world = nullptr;

TEST(Watchdog, BackgroundThreadChecksEveryPeriod) {
    // Clock starts at 0, the time source then reads 3: more than 2 s of silence.
    background_world = new BackgroundWorld;
    background_world->now = 3;
    background_world->dog.start();
    for (int i = 0; i < 50 && background_world->ended == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(background_world->ended.load(), 1);
}

TEST(LastSeenClock, WallClockInWholeSeconds) {
    auto before = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    vt::LastSeenClock clock;
    EXPECT_GE(clock.last(), before);
    EXPECT_LE(clock.last(), before + 1);
}

}  // namespace
