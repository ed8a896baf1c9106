// Idle rule and the watchdog thread.
#include "watchdog.hpp"

#include <chrono>
#include <cstdlib>

namespace vt {

// Compares the clock with the idle limit and calls on_idle_ when it is passed: check does one
// comparison through idle_too_long, and start repeats check from a detached thread.
bool idle_too_long(std::int64_t now, std::int64_t last, std::int64_t limit_seconds) {
    return now - last > limit_seconds;
}

Watchdog::Watchdog(const LastSeenClock& clock, std::int64_t period_seconds,
                   std::int64_t limit_seconds, std::function<void()> on_idle)
    : clock_(clock),
      period_seconds_(period_seconds),
      limit_seconds_(limit_seconds),
      on_idle_(on_idle ? std::move(on_idle) : std::function<void()>(end_process)) {}

bool Watchdog::check() {
    if (!idle_too_long(clock_.now(), clock_.last(), limit_seconds_)) return false;
    on_idle_();
    return true;
}

// The detached thread keeps using this object, so the Watchdog and its clock must outlive it.
void Watchdog::start() {
    std::thread([this] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(period_seconds_));
            check();
        }
    }).detach();
}

void end_process() { std::_Exit(0); }

}  // namespace vt
