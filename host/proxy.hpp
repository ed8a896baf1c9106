// Route 2, "/vantorel/proxy.php": one of the fixed upstream sources, from the
// response cache while fresh, else fetched (one fetch per address at a time);
// a stale copy when the source fails or has not answered within the stale
// wait, 502 when it never answered, 503 with Retry-After when the fetch could
// not run (too many under way: flights.hpp), 400 for a refused query. A source
// that limits requests (a 429, a request budget) is asked nothing until it
// allows it: a copy is answered with Retry-After, or 429 when there is none.
// Every answer is inert (answer_types.hpp) and every copy says its age (cache_status.hpp).
#pragma once

#include "answer.hpp"
#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

// Answers through `done`, at once or later on another thread; never blocks.
void proxy(const Request& req, Upstream& up, Answer done);

// The same, waiting for the answer (tests and benchmarks).
void proxy(const Request& req, Response& res, Upstream& up);

// The part of `proxy` that never waits: answers a refused query (400) or a
// fresh cache entry and returns true; false when only a fetch can answer, and
// `res` is untouched. Lets the server keep cache hits off its worker threads.
bool proxy_without_fetch(const Request& req, Response& res, Upstream& up);

}  // namespace vt
