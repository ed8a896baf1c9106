// Log lines on standard error.
#include "log.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "sources.hpp"

namespace vt {

void log_line(std::string_view text) {
    static std::mutex lock;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::string line = utc_instant(now.count()) + " " + std::string(text) + "\n";
    // The line is built before the lock is taken; the lock covers just the write and the flush, so
    // lines of different threads do not mix.
    std::lock_guard<std::mutex> g(lock);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace vt
