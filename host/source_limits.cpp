// Holds after a 429 and request budgets, as the proxy meets them.
#include "source_limits.hpp"

#include <algorithm>
#include <string>

#include "replies.hpp"
#include "retry_after.hpp"
#include "upstream.hpp"

namespace vt {

using std::chrono::seconds;

// Decides whether a source may be asked and words the refusal when it may not. leave_to_ask runs
// before a fetch and checks the hold, then the budget; answered runs after it and records a 429 in
// up.holds, where later calls of leave_to_ask find it. The times they return are on the monotonic
// clock, so the reply functions need a `now` from that same clock.
Leave leave_to_ask(Upstream& up, std::string_view source, bool have_copy) {
    auto now = up.clocks.mono();
    if (auto until = up.holds.until(source, now)) return {std::nullopt, until};
    RequestBudget* budget = up.budgets.of(source);
    if (!budget) return {};
    auto deadline = have_copy ? now : now + seconds(up.settings.budget_wait_limit_seconds);
    auto taken = budget->take(deadline);
    if (!taken.place) return {std::nullopt, taken.expected, true};
    // A 429 that came while this request waited holds it too.
    if (auto until = up.holds.until(source, up.clocks.mono())) return {std::nullopt, until};
    // The place moves on to the caller. On the return just above it is given up together with
    // `taken`.
    return {std::move(taken.place), std::nullopt};
}

std::optional<std::chrono::steady_clock::time_point> answered(Upstream& up, std::string_view source,
                                                              const FetchResult& got) {
    if (got.status != 429) return std::nullopt;
    const auto& s = up.settings;
    seconds hold(s.limit_hold_seconds);
    // Retry-After may be an HTTP date, which only the wall clock can be compared with; the hold
    // itself runs on the monotonic clock.
    if (auto asked = retry_after_delay(got.retry_after, up.clocks.wall())) hold = *asked;
    // With a cap of 600, a delay of 0 becomes 1 and 3600 becomes 600. The inner max keeps the
    // upper bound from falling below 1, since clamp is undefined when its bounds cross.
    hold = std::clamp(hold, seconds(1), seconds(std::max(s.limit_hold_cap_seconds, std::int64_t{1})));
    auto until = up.clocks.mono() + hold;
    up.holds.hold(source, until);
    return up.holds.until(source, up.clocks.mono());
}

void retry_after_header(Response& res, std::chrono::steady_clock::time_point until,
                        std::chrono::steady_clock::time_point now) {
    // Rounded up, so that 2.1 seconds are sent as 3 and the client does not return before the end.
    // A time already past gives 1.
    auto left = std::max<std::int64_t>(1, std::chrono::ceil<seconds>(until - now).count());
    res.set(http::field::retry_after, std::to_string(left));
}

void limited_reply(Response& res, std::chrono::steady_clock::time_point until,
                   std::chrono::steady_clock::time_point now) {
    standard_error_reply(res, http::status::too_many_requests, "The source limits requests. Try again later.");
    retry_after_header(res, until, now);
}

void budget_spent_reply(Response& res, std::chrono::steady_clock::time_point until,
                        std::chrono::steady_clock::time_point now) {
    standard_error_reply(res, http::status::service_unavailable,
                         "The source has been asked as often as it allows. Try again later.");
    retry_after_header(res, until, now);
}

}  // namespace vt
