// What a source allows the proxy: nothing while it holds us off after a 429
// (until its Retry-After, or a default time), and within its request budget
// when it has one. The proxy asks before each fetch and reports each answer;
// the answers say how long the source limits requests (Retry-After).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "budget.hpp"
#include "fetch.hpp"
#include "http_types.hpp"

namespace vt {

struct Upstream;

struct Leave {
    std::optional<RequestBudget::Place> place;  // held until the fetch ends (none: no budget)
    // Set when the source may not be asked now: when it may be again.
    std::optional<std::chrono::steady_clock::time_point> limited_until;
    bool budget_spent = false;  // limited by the host's own budget, not by the source (a 429)
};

// Leave to ask `source` now. With a copy at hand the request takes a place
// only when one is free at once; without one it waits in line, at most the
// budget wait limit.
Leave leave_to_ask(Upstream& up, std::string_view source, bool have_copy);

// A fetch's answer: a 429 holds the source until its Retry-After (capped),
// or the default hold without one. Returns the end of the hold it set.
std::optional<std::chrono::steady_clock::time_point> answered(Upstream& up, std::string_view source,
                                                              const FetchResult& got);

// Retry-After in whole seconds (at least 1) from now until `until`.
void retry_after_header(Response& res, std::chrono::steady_clock::time_point until,
                        std::chrono::steady_clock::time_point now);

// 429 with Retry-After, when the source limits requests and no copy is held.
void limited_reply(Response& res, std::chrono::steady_clock::time_point until,
                   std::chrono::steady_clock::time_point now);

// 503 with Retry-After, when the source's request budget has no place within
// the wait and no copy is held.
void budget_spent_reply(Response& res, std::chrono::steady_clock::time_point until,
                        std::chrono::steady_clock::time_point now);

}  // namespace vt
