// Age and Cache-Status (RFC 9211, cache name "vantorel") of the proxy's and
// the bell endpoint's answers, so the pages can tell a fresh copy from a
// stale one: a copy is stale exactly when its ttl is below 0.
#pragma once

#include <cstdint>

#include "http_types.hpp"

namespace vt {

// An answer from a stored copy: Age, and "hit; ttl=N" while fresh, or
// "fwd=stale; ttl=-N" (with "fwd-status=S" when the source answered status S).
void copy_headers(Response& res, std::int64_t age_seconds, std::int64_t fresh_seconds, bool stale,
                  int fwd_status = 0);

// An answer fetched just now: "fwd=miss" or, over an older copy, "fwd=stale";
// "stored" when it was kept.
void fetched_headers(Response& res, bool had_copy, bool stored);

}  // namespace vt
