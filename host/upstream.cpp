// Construction of the shared upstream state.
#include "upstream.hpp"

#include <algorithm>

#include "platform/data_folder.hpp"

namespace vt {

// Turns the settings into the state that requests share. Limits are clamped before the cast, since
// a negative one would wrap to a huge size_t: -5 becomes 1 for a running limit and 0 for the queue
// limit.
FlightLimits flight_limits(const Settings& s) {
    auto at_least = [](std::int64_t n, std::int64_t low) { return static_cast<std::size_t>(std::max(n, low)); };
    return {at_least(s.fetches_running_limit, 1), at_least(s.fetches_running_per_source_limit, 1),
            at_least(s.fetches_queued_per_source_limit, 0)};
}

namespace {

// What the waiters of a fetch that could not run get.
Landing busy_landing() {
    Landing l;
    l.busy = true;
    return l;
}

}  // namespace

Upstream::Upstream(const Settings& s) : Upstream(s, make_fetcher(s), Clocks{}) {}

// Members initialise in the order the struct declares them, so `clocks` and `data_folder` are
// ready when the recorder takes them. `vt::` is needed because the member hides the function.
Upstream::Upstream(const Settings& s, std::unique_ptr<Fetcher> f, Clocks c, ThreadStarter start_thread,
                   Recorder::Log log)
    : settings(s),
      fetcher(std::move(f)),
      clocks(std::move(c)),
      data_folder(vt::data_folder(s)),
      recorder(s, data_folder, clocks.wall, std::move(log)),
      cache(static_cast<std::size_t>(s.cache_limit_bytes)),
      budgets(s.source_budgets, clocks.mono),
      flights(flight_limits(s), busy_landing(), std::move(start_thread)) {}

Upstream::~Upstream() { budgets.close(); }

}  // namespace vt
