// The last-seen clock: Unix seconds of the last request that passed the
// Host check. Lock-free atomic; any thread touches, the watchdog reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace vt {

// Current wall-clock time in whole Unix seconds (fraction dropped).
std::int64_t unix_seconds();

// A source of Unix seconds; tests replace the wall clock with their own.
using SecondsSource = std::function<std::int64_t()>;

class LastSeenClock {
public:
    explicit LastSeenClock(SecondsSource now = unix_seconds);

    // Store the current time.
    void touch();
    std::int64_t last() const { return last_.load(std::memory_order_relaxed); }
    std::int64_t now() const { return now_(); }

private:
    SecondsSource now_;
    std::atomic<std::int64_t> last_;
};

}  // namespace vt
