// The two header sets of cached and fetched answers.
#include "cache_status.hpp"

#include <algorithm>
#include <string>

namespace vt {

// Builds the Cache-Status values for stored and fetched answers, clamping age and ttl so that
// clock skew or rounding cannot contradict the stale flag.
void copy_headers(Response& res, std::int64_t age, std::int64_t fresh, bool stale, int fwd_status) {
    age = std::max<std::int64_t>(0, age);
    res.set(http::field::age, std::to_string(age));
    std::string status;
    if (!stale) {
        status = "vantorel; hit; ttl=" + std::to_string(std::max<std::int64_t>(0, fresh - age));
    } else {
        // With age cut to whole seconds, a copy just past 60 of 60 seconds would give 0; the cap
        // reports -1 instead.
        status = "vantorel; fwd=stale; ttl=" + std::to_string(std::min<std::int64_t>(-1, fresh - age));
        if (fwd_status > 0) status += "; fwd-status=" + std::to_string(fwd_status);
    }
    res.set("Cache-Status", status);
}

void fetched_headers(Response& res, bool had_copy, bool stored) {
    std::string status = had_copy ? "vantorel; fwd=stale" : "vantorel; fwd=miss";
    if (stored) status += "; stored";
    res.set("Cache-Status", status);
}

}  // namespace vt
