// The proxy query and its upstream address: `target` turns a query into one
// address of the source table (source_table.hpp) with that row's freshness
// time, answer types and service, or refuses. Pure functions over read-only
// tables; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings.hpp"

namespace vt {

// Decoded query parameters: name -> values in the order they came.
using Query = std::map<std::string, std::vector<std::string>, std::less<>>;

// Split a raw query ("a=1&b=x+y") at "&" and "=", percent-decode names and
// values with "+" as space. A pair with a malformed escape is dropped.
Query parse_query(std::string_view raw);

// First value of `name`, or "" when absent.
std::string_view first(const Query& q, std::string_view name);

struct Bounded {
    std::int64_t value = 0;
    bool ok = false;
};

// The parameter reader: the first value of `name` as a decimal number,
// rounded half away from zero, ok when lowest <= value <= highest.
Bounded n(const Query& q, std::string_view name, std::int64_t lowest, std::int64_t highest);

struct Target {
    std::string address;           // empty: refused
    std::chrono::seconds fresh{0}; // freshness time of the source
    std::span<const std::string_view> types;  // media types the source may answer with
    // The service behind the address, as request budgets and the holds after
    // a 429 name it: rows of one service (RainViewer's index and tiles, the
    // two ADS-B rows, the two space weather rows) share one name.
    std::string_view source{};  // static text: a Target may outlive its query
};

// Check the query against the source table and build the address. `now`
// gives the UTC date that the iris address carries.
Target target(const Query& q, const UpstreamBases& bases, std::chrono::system_clock::time_point now);

// Members of the fixed lists, exposed for tests.
bool is_earthquake_feed(std::string_view f);
bool is_satellite_group(std::string_view g);
bool is_rainviewer_path(std::string_view path);  // ^/v2/radar/[A-Za-z0-9_]+$, at most the limit long
// Bounds on what a page can mint as new cache keys, to what the pages ask:
constexpr std::size_t rainviewer_path_limit = 64;  // a frame name is a time or a short hash
bool is_radar_picture_size(std::int64_t w, std::int64_t h);          // h = w * 28 / 62, rounded
bool is_radar_tile_size(std::int64_t size);                          // 256 or 512 pixels
bool is_tile_of_zoom(std::int64_t z, std::int64_t x, std::int64_t y);  // x and y below 2^z
std::string utc_date(std::chrono::system_clock::time_point now);  // YYYY-MM-DD
std::string utc_instant(std::int64_t unix_seconds);                // YYYY-MM-DDTHH:MM:SSZ

// The `time` of a past US radar composite: Unix seconds rounded down to a
// 5-minute step, accepted only within the 24 hours before `now`.
std::optional<std::int64_t> iem_time(const Query& q, std::chrono::system_clock::time_point now);

}  // namespace vt
