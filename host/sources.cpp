// The query parser, the parameter checks and the address of a query (source_table.hpp).
#include "sources.hpp"

#include "source_table.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace vt {
namespace {

// Percent-decode one name or value of a query; "+" is a space ("%2B" a plus).
std::optional<std::string> decode_component(std::string_view s) {
    // The pluses are replaced before decoding. In the other order the plus that comes out of "%2B"
    // would turn into a space too; as it is, "a+b%2Bc" gives "a b+c".
    std::string spaced(s);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return percent_decode(spaced);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal floating-point text: [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits].
// Hexadecimal notation and the words for infinity and not-a-number are left
// out: none of them can give an accepted value.
bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits are counted on both sides of the point, so "5." and ".5" pass while "." alone does
    // not.
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent once begun needs digits: "1e" and "1e+" are refused.
        if (exp_digits == 0) return false;
    }
    // Anything left over refuses: "12px" stops at the p. Blanks before or after the number refuse
    // as well.
    return i == s.size();
}

constexpr std::array<std::string_view, 11> earthquake_feeds = {
    "all_hour", "all_day", "2.5_day", "4.5_day", "significant_week", "2.5_week",
    "4.5_week", "all_week", "2.5_month", "4.5_month", "significant_month"};

// The named groups, then the debris clouds that the public catalogue layer adds to the active group.
constexpr std::array<std::string_view, 23> satellite_groups = {
    "stations", "gps-ops", "glo-ops", "galileo", "beidou", "weather", "resource",
    "geo", "starlink", "amateur", "noaa", "goes", "sarsat", "iridium-NEXT",
    "oneweb", "science", "radar", "visual", "active",
    "cosmos-1408-debris", "fengyun-1c-debris", "iridium-33-debris", "cosmos-2251-debris"};

// Compares exactly, so case matters: "Starlink" is not in the satellite list.
template <std::size_t N>
bool member(const std::array<std::string_view, N>& set, std::string_view v) {
    for (auto m : set)
        if (m == v) return true;
    return false;
}

}  // namespace

Query parse_query(std::string_view raw) {
    Query q;
    while (!raw.empty()) {
        std::size_t amp = raw.find('&');
        std::string_view pair = raw.substr(0, amp);
        // Without a further "&", amp is npos: `pair` has taken all that was left, and emptying
        // `raw` ends the loop.
        raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first "=" divides, so "a=b=c" gives the name a and the value "b=c". A name
        // without "=" gets an empty value.
        std::size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        auto dn = decode_component(name);
        auto dv = decode_component(value);
        // Only the malformed pair is skipped; those after it are still read.
        if (!dn || !dv) continue;
        // A repeated name adds to its list, so first() returns the earliest value.
        q[*dn].push_back(std::move(*dv));
    }
    return q;
}

// The view points into `q` and must not outlive it. An absent name and an empty value look alike
// to the caller.
std::string_view first(const Query& q, std::string_view name) {
    auto it = q.find(name);
    if (it == q.end() || it->second.empty()) return {};
    return it->second.front();
}

Bounded n(const Query& q, std::string_view name, std::int64_t lowest, std::int64_t highest) {
    std::string text(first(q, name));
    // Checked before strtod, which would itself skip leading blanks, stop quietly at trailing text
    // and take hexadecimal. Empty text fails here, so an absent parameter is not ok.
    if (!is_decimal_number(text)) return {};
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE could
    // be mistaken for a new one.
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    // Overflow fails; underflow to zero or a subnormal is a value like any other.
    if (errno == ERANGE && std::isinf(v)) return {};
    // Adding half and cutting off the fraction rounds halves away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3.
    double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    // Only values that fit a signed 64-bit integer can be compared.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return {};
    auto value = static_cast<std::int64_t>(r);
    // The bounds apply to the rounded value: with a highest of 90, 90.4 passes as 90 and 90.5
    // fails as 91. The value is returned even when ok is false, so callers must look at ok.
    return Bounded{value, lowest <= value && value <= highest};
}

bool is_earthquake_feed(std::string_view f) { return member(earthquake_feeds, f); }
bool is_satellite_group(std::string_view g) { return member(satellite_groups, g); }

bool is_rainviewer_path(std::string_view path) {
    constexpr std::string_view prefix = "/v2/radar/";
    // `<=` also refuses the bare prefix: at least one character has to follow it.
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) return false;
    if (path.size() > rainviewer_path_limit) return false;
    // With no slash, dot, percent sign or question mark allowed, the name stays a single path
    // segment and cannot begin a query.
    for (char c : path.substr(prefix.size())) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Adding 31, half of 62, makes the integer division round to the nearest: w = 101 gives 2859 / 62
// = 46, where the exact height is 45.6.
bool is_radar_picture_size(std::int64_t w, std::int64_t h) {
    // The box is 62 by 28 degrees; the pages ask for square pixels.
    return h == (w * 28 + 31) / 62;
}

bool is_radar_tile_size(std::int64_t size) { return size == 256 || size == 512; }

// A shift by z leaves 0 just for 0 to 2^z - 1: at zoom 3, 7 passes and 8 leaves 1. z must already
// lie within 0 to 63, or the shift is undefined; the rvtile row bounds it to 0 to 7.
bool is_tile_of_zoom(std::int64_t z, std::int64_t x, std::int64_t y) { return (x >> z) == 0 && (y >> z) == 0; }

std::string utc_date(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    year_month_day d{floor<days>(now)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

std::string utc_instant(std::int64_t unix_seconds) {
    using namespace std::chrono;
    sys_seconds t{seconds(unix_seconds)};
    // floor goes to the earlier day even for times before the epoch, so `t - day` is never
    // negative. 80100 seconds into a day print as 22:15:00.
    auto day = floor<days>(t);
    year_month_day d{day};
    hh_mm_ss<seconds> hms{t - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::optional<std::int64_t> iem_time(const Query& q, std::chrono::system_clock::time_point now) {
    constexpr std::int64_t step = 300, day = 86400;
    std::int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Read within a bound that leaves room for the rounding, then round down to the step.
    Bounded t = n(q, "time", now_s - day - step, now_s + step);
    if (!t.ok) return std::nullopt;
    // The double remainder lies in 0 to 299 for negative values too, so this rounds down on both
    // sides of zero: 1000 becomes 900 and -100 becomes -300.
    std::int64_t r = t.value - ((t.value % step) + step) % step;
    // Tested again after rounding, which can cross the window's edge. With now_s = 100000 the
    // window starts at 13600: 13650 rounds to 13500 and is refused, while 100100, slightly ahead
    // of now, rounds to 99900 and is accepted.
    if (r < now_s - day || r > now_s) return std::nullopt;
    return r;
}

Target target(const Query& q, const UpstreamBases& bases, std::chrono::system_clock::time_point now) {
    const SourceRow* row = source_row(first(q, "k"));
    // A default Target has an empty address, which is how each refusal here is reported.
    if (!row) return {};
    Asked asked{q, {}, now};
    // Stops at the first unnamed bound. Slot i of the values belongs to bound i, the order that
    // the builders index by.
    for (std::size_t i = 0; i < row->bounds.size() && !row->bounds[i].name.empty(); ++i) {
        const Bound& b = row->bounds[i];
        // The default stands in for an absent or empty parameter only; "size=abc" goes on to n()
        // and refuses.
        if (b.otherwise && first(q, b.name).empty()) {
            asked.values[i] = *b.otherwise;
            continue;
        }
        Bounded v = n(q, b.name, b.lowest, b.highest);
        if (!v.ok) return {};
        asked.values[i] = v.value;
    }
    std::optional<std::string> path = row->build(asked);
    if (!path) return {};
    // The base comes from the settings' view of the row and not from row->base. The types and the
    // service refer to static table data, so the Target does not depend on the query.
    return Target{bases.of(row->key) + *path, row->fresh, row->types, row->service};
}

}  // namespace vt
