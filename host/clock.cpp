// Wall clock in Unix seconds and the last-seen clock.
#include "clock.hpp"

#include <chrono>

namespace vt {

std::int64_t unix_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

LastSeenClock::LastSeenClock(SecondsSource now) : now_(std::move(now)), last_(now_()) {}

void LastSeenClock::touch() { last_.store(now_(), std::memory_order_relaxed); }

}  // namespace vt
