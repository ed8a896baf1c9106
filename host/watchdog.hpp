// The idle watchdog: wakes every period and ends the process once the
// last-seen clock is more than the idle limit in the past.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "clock.hpp"

namespace vt {

// True when the host has been idle too long: more than limit seconds since
// the last request. Exactly limit seconds is not idle.
bool idle_too_long(std::int64_t now, std::int64_t last, std::int64_t limit_seconds);

class Watchdog {
public:
    // Calls on_idle (default: end the process with status 0) from its own thread.
    Watchdog(const LastSeenClock& clock, std::int64_t period_seconds, std::int64_t limit_seconds,
             std::function<void()> on_idle);

    // Run one check now; true when on_idle was called.
    bool check();

    // Start the background thread; it runs until the process ends.
    void start();

private:
    const LastSeenClock& clock_;
    std::int64_t period_seconds_;
    std::int64_t limit_seconds_;
    std::function<void()> on_idle_;
};

// End the process at once with status 0, without running destructors.
[[noreturn]] void end_process();

}  // namespace vt
