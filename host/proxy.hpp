// Route 2, "/vantorel/proxy.php": one of the fixed upstream sources, from the
// response cache while fresh, else fetched (one fetch per address at a time);
// a stale copy when the source fails or has not answered within the stale
// wait, 502 when it never answered, 503 with Retry-After when the fetch could
// not run (too many under way: flights.hpp), 400 for a refused query. A source
// that limits requests (a 429) or whose request budget is spent is asked
// nothing until it allows it: a copy is answered with Retry-After, or without
// one 429 (the source's limit) or 503 (the budget), both with Retry-After.
// Every answer is inert (answer_types.hpp), every copy says its age
// (cache_status.hpp), and every answer says how a shared cache may keep it
// (shared_cache.hpp).
// After a restart a miss first looks in the recordings (recorder.hpp), and
// every answer fetched is recorded. With `at=<Unix seconds>` (at most the
// history limit back, not in the future) the answer is the newest recording
// fetched at or before that instant, its Date the fetch time; 404 when there
// is none; upstream is never asked and nothing is added to the cache. Both
// say in X-Recorded-Since (Unix seconds) since when the address has
// recordings, when it has any.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "answer.hpp"
#include "http_types.hpp"
#include "shared_cache.hpp"
#include "sources.hpp"
#include "upstream.hpp"

namespace vt {

inline constexpr std::string_view recorded_since_field = "X-Recorded-Since";

// A query the cache could not answer, as decided once: its target, the
// copy found (stale, or with `at` whatever its age; null when there was none),
// the form the request takes, and the instant asked for with `at` (the
// recordings answer it, never the source).
struct ProxyMiss {
    Target target;
    std::shared_ptr<const entry> copy;
    Wanted wanted;
    std::optional<std::int64_t> at{};
};

// The part that never waits, on the raw query of the request target and the
// form the request takes (shared_cache.hpp): answers
// a refused query (400) or a fresh cache entry in `res` and returns nothing;
// otherwise returns the miss, `res` untouched, for proxy_fetch. Lets the
// server keep cache hits off its worker threads.
std::optional<ProxyMiss> proxy_without_fetch(std::string_view raw_query, Wanted w, Response& res, Upstream& up);

// The rest of a miss: the fetch of its address that every waiting request
// shares, and the wait a copy allows. Answers through `done`, at once or
// later on another thread; never blocks.
void proxy_fetch(ProxyMiss miss, Upstream& up, Answer done);

// Both, for a whole request (tests and benchmarks).
void proxy(const Request& req, Upstream& up, Answer done);
// The same, waiting for the answer.
void proxy(const Request& req, Response& res, Upstream& up);

}  // namespace vt
