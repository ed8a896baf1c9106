// Range parsing: "bytes=" then comma-separated first-last, first- or -suffix.
#include "ranges.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "text.hpp"

namespace vt {

namespace {

// Digits only, no sign; empty on overflow or any other byte.
std::optional<std::int64_t> parse_count(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tested before the multiplication, which would overflow: for 9223372036854775808 the last
        // step has value 922337203685477580 against a limit of 922337203685477579.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

RangeResult parse_range(std::string_view header, std::int64_t size) {
    RangeResult result;
    if (header.empty()) return result;
    constexpr std::string_view unit = "bytes=";
    // The comparison is exact, so another unit or "Bytes=" makes the header invalid.
    if (header.substr(0, unit.size()) != unit) {
        result.outcome = RangeOutcome::invalid;
        return result;
    }
    header.remove_prefix(unit.size());
    bool no_overlap = false;
    std::size_t parts = 0;
    std::int64_t total = 0;
    while (true) {
        auto comma = header.find(',');
        auto part = trim(header.substr(0, comma));
        if (!part.empty()) {
            // Empty parts are not counted. One part too many drops the ranges collected so far and
            // gives the default result, as an empty header does.
            if (++parts > max_ranges) return RangeResult{};
            auto dash = part.find('-');
            if (dash == std::string_view::npos) return {RangeOutcome::invalid, {}};
            auto first = trim(part.substr(0, dash));
            auto last = trim(part.substr(dash + 1));
            ByteRange r;
            if (first.empty()) {
                // Suffix: the last n bytes.
                auto n = parse_count(last);
                if (!n) return {RangeOutcome::invalid, {}};
                if (*n == 0 || size == 0) {
                    no_overlap = true;
                } else {
                    // Of 1000 bytes, "-200" gives start 800 and length 200; "-5000" is cut to the
                    // size and gives the whole file.
                    r.start = size - std::min(*n, size);
                    r.length = size - r.start;
                }
            } else {
                auto start = parse_count(first);
                if (!start) return {RangeOutcome::invalid, {}};
                std::optional<std::int64_t> end;
                if (!last.empty()) {
                    end = parse_count(last);
                    // A backward range such as "5-2" makes the whole header invalid, even after
                    // good parts.
                    if (!end || *end < *start) return {RangeOutcome::invalid, {}};
                }
                // With an empty file every start lands here, 0 included.
                if (*start >= size) {
                    no_overlap = true;
                } else {
                    r.start = *start;
                    // Both ends are inclusive: "900-2000" of 1000 bytes stops at 999 and has
                    // length 1000 - 900 = 100.
                    std::int64_t stop = end ? std::min(*end, size - 1) : size - 1;
                    r.length = stop - r.start + 1;
                }
            }
            if (r.length > 0) {
                total += r.length;
                result.ranges.push_back(r);
            }
        }
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    // A part outside the file matters only when no other part was kept; otherwise it is silently
    // left out.
    if (result.ranges.empty()) {
        // Only empty parts ("bytes=,") ask for nothing: the whole file.
        if (no_overlap) result.outcome = RangeOutcome::no_overlap;
        return result;
    }
    // Overlapping or repeated ranges may not add up to more than the file: "0-,0-" of 1000 bytes
    // totals 2000 and falls back to the default result.
    if (total > size) return RangeResult{};
    result.outcome = RangeOutcome::parts;
    return result;
}

}  // namespace vt
