// The upstream sources, one row each: the only addresses the proxy may
// fetch. A row names the source by its key (the proxy query's `k`) and
// gives its compiled-in base (the settings may point it elsewhere:
// UpstreamBases), the service it belongs to (request budgets and the holds
// after a 429 go by it), how long an answer stays fresh, the media types it
// may answer with, and how its address is built: the bounded numbers read
// from the query, then the builder, which turns those and the query into
// the path after the base, or refuses. Read-only; any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sources.hpp"

namespace vt {

// One number a row reads from the query: the first value of `name`, read by
// `n` within lowest..highest; when the row gives `otherwise`, that is the
// value of an absent or empty parameter. A value out of bounds refuses.
struct Bound {
    std::string_view name;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    std::optional<std::int64_t> otherwise{};
};

constexpr std::size_t bounds_per_row = 4;

// What a builder is given: the query, the values of the row's bounds in the
// row's order, and the time (the iris date, the window of past iem pictures).
struct Asked {
    const Query& query;
    std::array<std::int64_t, bounds_per_row> values{};
    std::chrono::system_clock::time_point now{};

    std::string number(std::size_t i) const { return std::to_string(values[i]); }
};

// The path (and query) after the base, or nothing: refused.
using AddressBuilder = std::optional<std::string> (*)(const Asked&);

struct SourceRow {
    std::string_view key;
    std::string_view base;     // scheme and host, no trailing slash
    std::string_view service;  // rows of one service share it
    std::chrono::seconds fresh;
    std::span<const std::string_view> types;     // the usual one first
    std::array<Bound, bounds_per_row> bounds{};  // the first without a name ends them
    AddressBuilder build = nullptr;
};

// Every row, in the table's order (the order of UpstreamBases::each).
std::span<const SourceRow> source_rows();

// The row of `key`, or null for a key outside the table.
const SourceRow* source_row(std::string_view key);

}  // namespace vt
