// Everything the proxy and bell handlers share for the life of the process:
// the settings, the outbound client, the response cache, the recorder (the
// answers kept on disk), the clocks and the data folder that holds the bell
// cache file and the recordings; and what each source allows (request
// budgets, holds after a 429).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "budget.hpp"
#include "fetch.hpp"
#include "flights.hpp"
#include "holds.hpp"
#include "log.hpp"
#include "recorder.hpp"
#include "response_cache.hpp"
#include "settings.hpp"
#include "timers.hpp"

namespace vt {

// Time sources, replaceable in tests. `mono` ages cache entries; `wall`
// gives the UTC date of the iris address and the fetch times of recordings.
struct Clocks {
    std::function<std::chrono::steady_clock::time_point()> mono = [] { return std::chrono::steady_clock::now(); };
    std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
};

// What one upstream fetch left behind, for every request that waited on it.
struct Landing {
    std::shared_ptr<const entry> got;  // the answer; null when the fetch failed
    int status = 0;                    // the source's status when it answered another than 200
    bool had_copy = false;             // an older copy existed when it was stored
    bool stored = false;               // kept (in the cache, or the bell file written)
    bool busy = false;                 // never fetched: too many fetches under way, or no thread
    bool cached = false;               // `got` is a fresh copy another request stored meanwhile
    // Not asked, or answered 429: the source limits requests until then.
    std::optional<std::chrono::steady_clock::time_point> limited_until;
    bool budget_spent = false;  // not asked: the host's request budget for the source had no place
};

// The bounds of the fetches under way, from the settings.
FlightLimits flight_limits(const Settings& settings);

struct Upstream {
    // The real thing: the platform fetcher and the system clocks.
    explicit Upstream(const Settings& settings);
    // Tests: an injected fetcher and clocks, how fetch threads are started,
    // and where the recorder's log lines go.
    Upstream(const Settings& settings, std::unique_ptr<Fetcher> fetcher, Clocks clocks,
             ThreadStarter start_thread = start_detached_thread, Recorder::Log log = log_line);

    // Requests waiting in a budget's line leave at once, so that the fetches
    // under way end before the members go.
    ~Upstream();

    Upstream(const Upstream&) = delete;
    Upstream& operator=(const Upstream&) = delete;

    const Settings settings;
    const std::unique_ptr<Fetcher> fetcher;  // shared by all request threads
    const Clocks clocks;
    const std::string data_folder;           // holds bells.json and recordings.db
    Recorder recorder;                       // its own thread; outlives the fetches (declared before them)
    ResponseCache cache;                     // internally locked
    Timers timers;                           // deadlines of requests waiting on a stale copy
    Budgets budgets;                         // request budgets of the sources that have one
    Holds holds;                             // sources that answered 429, until when
    Flights<Landing> flights;                // fetches under way, by address, grouped by service; ended first
};

}  // namespace vt
