// Route 2, "/vantorel/proxy.php": one of the fixed upstream sources, from the
// response cache while fresh, else fetched; the last good answer when the
// source fails, 502 when it never answered, 400 for a refused query.
#pragma once

#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

void proxy(const Request& req, Response& res, Upstream& up);

// The part of `proxy` that never waits: answers a refused query (400) or a
// fresh cache entry and returns true; false when only a fetch can answer, and
// `res` is untouched. Lets the server keep cache hits off its worker threads.
bool proxy_without_fetch(const Request& req, Response& res, Upstream& up);

}  // namespace vt
