// Every compiled-in value of the host: addresses, limits and times.
// The server is built from a Settings value; main() passes defaults(),
// tests build their own (fixture addresses, ephemeral port, short limits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "version.hpp"

#ifndef VT_SITE_BASE_ADDRESS
#define VT_SITE_BASE_ADDRESS "https://vantorel.example"
#endif
#ifndef VT_LISTEN_PORT
#define VT_LISTEN_PORT 47813
#endif
#ifndef VT_IDLE_LIMIT_SECONDS
#define VT_IDLE_LIMIT_SECONDS 240
#endif
#ifndef VT_WATCHDOG_PERIOD_SECONDS
#define VT_WATCHDOG_PERIOD_SECONDS 20
#endif

namespace vt {

// Scheme and host of each upstream source, no trailing slash, by the
// source's key; each starts as its row's own base (source_table.hpp).
class UpstreamBases {
public:
    UpstreamBases();
    // Every base set to one address (the test build's fixture server).
    static UpstreamBases all(const std::string& base);

    // The base of source `key`; a key outside the table throws std::out_of_range.
    const std::string& of(std::string_view key) const;
    void set(std::string_view key, std::string base);
    // Every base, in the table's order.
    const std::vector<std::string>& each() const { return bases_; }

private:
    std::vector<std::string> bases_;  // one per row, in the table's order
};

// At most `requests` fetches of one source in any `window_seconds`, counted
// from the end of each fetch so that the source, whatever the delays on the
// way, never sees more. `source` is the name the source table gives it.
struct SourceBudget {
    std::string source;
    std::int64_t requests = 0;
    std::int64_t window_seconds = 0;
};

struct Settings {
    // Listening address; the accepted Host and Origin derive from it.
    std::string listen_address = "127.0.0.1";
    std::uint16_t listen_port = VT_LISTEN_PORT;

    // Site mode (the command line's --site): the web site's own server behind
    // a reverse proxy. It answers the Host names in public_hosts only (each
    // exactly, as the proxy passes it on), takes the page's scheme from
    // X-Forwarded-Proto, and has no app window, no single-instance rule and no
    // idle end. The desktop program leaves it off.
    bool site = false;
    std::vector<std::string> public_hosts;

    // The maker's site: scheme and host, no path, no trailing slash.
    std::string site_base_address = VT_SITE_BASE_ADDRESS;

    UpstreamBases upstream;

    std::int64_t fetch_timeout_seconds = 45;
    std::int64_t fetch_redirect_limit = 10;
    std::int64_t body_limit_bytes = 62914560;        // 60 MiB of decoded body
    std::int64_t idle_limit_seconds = VT_IDLE_LIMIT_SECONDS;
    std::int64_t watchdog_period_seconds = VT_WATCHDOG_PERIOD_SECONDS;
    std::int64_t bell_refresh_age_seconds = 604800;  // 7 days
    std::int64_t bell_min_body_bytes = 101;          // 100 bytes or less is discarded
    std::int64_t cache_limit_bytes = 268435456;      // 256 MiB of response cache
    // How long a request waits for a refetch when a stale copy exists.
    std::int64_t stale_wait_milliseconds = 8000;
    // Upstream fetches under way at once, all sources together and for one
    // source (a stalled source holds at most its own share), and the misses of
    // one source that wait for a place (a browser asks the host at most six
    // things at a time); beyond that a request is refused with 503 and Retry-After.
    std::int64_t fetches_running_limit = 32;
    std::int64_t fetches_running_per_source_limit = 8;
    std::int64_t fetches_queued_per_source_limit = 16;
    std::int64_t fetch_retry_after_seconds = 5;
    // How long a start that finds the port taken waits for the holder's /ping answer.
    std::int64_t port_holder_wait_milliseconds = 5000;

    // How often the host may ask each service, one row per service of the
    // source table (rows of one service share it), so that however many
    // readers a site has, no source sees more. RainViewer documents 100
    // requests a minute per address and answers 429 beyond; the others name no
    // number, and theirs lie well above what the pages ask within a minute
    // (the distinct addresses of a service within its freshness time).
    std::vector<SourceBudget> source_budgets = {
        {"swpc", 30, 60},       {"iem", 120, 60},   {"iris", 10, 60},  {"adsb", 60, 60},
        {"kiwi", 10, 60},       {"ndbc", 10, 60},   {"usgs", 60, 60},  {"radio", 10, 60},
        {"nexrad", 10, 60},     {"rainviewer", 100, 60}, {"schumann", 10, 60}, {"celestrak", 30, 60},
    };
    // How long a request without a copy may wait in line for its budget;
    // beyond, it is answered 503 with Retry-After.
    std::int64_t budget_wait_limit_seconds = 150;
    // After a 429: how long a source is left alone when it names no time,
    // and the longest time it may name.
    std::int64_t limit_hold_seconds = 60;
    std::int64_t limit_hold_cap_seconds = 3600;

    // The recordings of upstream answers in the data folder (recordings.db):
    // whether they are kept (the programs keep them: defaults(); a Settings
    // value made in a test keeps none unless it says so), the bound on disk
    // (the oldest go first beyond it), how long pictures and other answers
    // are kept, and how far back `at` may ask.
    bool keep_recordings = false;
    std::int64_t store_limit_bytes = 1073741824;       // 1 GiB
    std::int64_t picture_keep_seconds = 86400;         // 24 hours
    std::int64_t recording_keep_seconds = 2592000;     // 30 days
    std::int64_t history_limit_seconds = 2592000;      // 30 days
    // Bytes of answers waiting for the recorder's thread; a new recording
    // beyond it is skipped (a disk that stalls must not grow the process).
    std::int64_t record_queue_limit_bytes = 67108864;  // 64 MiB

    // Data folder; empty means the platform's rule (LocalAppData joined with "Vantorel").
    std::string data_folder;
    // Extra trust anchors for the outbound client (tests only); empty means the system store.
    std::string extra_ca_file;

    std::string accepted_host() const { return listen_address + ":" + std::to_string(listen_port); }
    std::string accepted_origin() const { return "http://" + accepted_host(); }
    std::string app_address() const { return accepted_origin() + "/vantorel/"; }
    std::string product_page_address() const { return site_base_address + "/vantorel/"; }
    std::string user_agent() const { return "Vantorel/" VT_PRODUCT_VERSION " (+" + product_page_address() + ")"; }

    // The compiled-in values; the test build overrides the upstream bases.
    static Settings defaults();
};

}  // namespace vt
