// The upstream source table, its parameter checks and the query parser.
#include "sources.hpp"

#include "answer_types.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace vt {
namespace {

using std::chrono::seconds;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decode one name or value of a query; "+" is a space.
std::optional<std::string> decode_component(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hex_value(s[i + 1]);
            int lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal floating-point text: [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits].
// Hexadecimal notation and the words for infinity and not-a-number are left
// out: none of them can give an accepted value.
bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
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
        if (exp_digits == 0) return false;
    }
    return i == s.size();
}

constexpr std::array<std::string_view, 11> earthquake_feeds = {
    "all_hour", "all_day", "2.5_day", "4.5_day", "significant_week", "2.5_week",
    "4.5_week", "all_week", "2.5_month", "4.5_month", "significant_month"};

constexpr std::array<std::string_view, 19> satellite_groups = {
    "stations", "gps-ops", "glo-ops", "galileo", "beidou", "weather", "resource",
    "geo", "starlink", "amateur", "noaa", "goes", "sarsat", "iridium-NEXT",
    "oneweb", "science", "radar", "visual", "active"};

template <std::size_t N>
bool member(const std::array<std::string_view, N>& set, std::string_view v) {
    for (auto m : set)
        if (m == v) return true;
    return false;
}

Target refuse() { return Target{}; }

Target make(const std::string& base, std::string rest, long long fresh_seconds) {
    return Target{base + rest, seconds(fresh_seconds), {}, {}};
}

}  // namespace

Query parse_query(std::string_view raw) {
    Query q;
    while (!raw.empty()) {
        std::size_t amp = raw.find('&');
        std::string_view pair = raw.substr(0, amp);
        raw = amp == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        auto dn = decode_component(name);
        auto dv = decode_component(value);
        if (!dn || !dv) continue;
        q[*dn].push_back(std::move(*dv));
    }
    return q;
}

std::string_view first(const Query& q, std::string_view name) {
    auto it = q.find(name);
    if (it == q.end() || it->second.empty()) return {};
    return it->second.front();
}

Bounded n(const Query& q, std::string_view name, std::int64_t lowest, std::int64_t highest) {
    std::string text(first(q, name));
    if (!is_decimal_number(text)) return {};
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    // Overflow fails; underflow to zero or a subnormal is a value like any other.
    if (errno == ERANGE && std::isinf(v)) return {};
    double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    // Only values that fit a signed 64-bit integer can be compared.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return {};
    auto value = static_cast<std::int64_t>(r);
    return Bounded{value, lowest <= value && value <= highest};
}

bool is_earthquake_feed(std::string_view f) { return member(earthquake_feeds, f); }
bool is_satellite_group(std::string_view g) { return member(satellite_groups, g); }

bool is_rainviewer_path(std::string_view path) {
    constexpr std::string_view prefix = "/v2/radar/";
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) return false;
    if (path.size() > rainviewer_path_limit) return false;
    for (char c : path.substr(prefix.size())) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool is_radar_picture_size(std::int64_t w, std::int64_t h) {
    // The box is 62 by 28 degrees; the pages ask for square pixels.
    return h == (w * 28 + 31) / 62;
}

bool is_radar_tile_size(std::int64_t size) { return size == 256 || size == 512; }

std::string_view service_of(std::string_view key) {
    // Static text, so that a Target may keep it beyond the query it came from.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> services = {{
        {"kp", "swpc"}, {"ovation", "swpc"}, {"iem", "iem"}, {"iris", "iris"}, {"adsb", "adsb"},
        {"adsbmil", "adsb"}, {"kiwi", "kiwi"}, {"ndbc", "ndbc"}, {"usgs", "usgs"}, {"radio", "radio"},
        {"nexrad", "nexrad"}, {"rvmaps", "rainviewer"}, {"rvtile", "rainviewer"}, {"schumann", "schumann"},
        {"celestrak", "celestrak"}}};
    for (auto& [k, service] : services)
        if (k == key) return service;
    return {};
}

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
    std::int64_t r = t.value - ((t.value % step) + step) % step;
    if (r < now_s - day || r > now_s) return std::nullopt;
    return r;
}

namespace {

Target address_of(const Query& q, const UpstreamBases& b, std::chrono::system_clock::time_point now) {
    std::string_view k = first(q, "k");
    auto num = [](std::int64_t v) { return std::to_string(v); };

    if (k == "kp") return make(b.kp, "/products/noaa-planetary-k-index.json", 600);
    if (k == "iem") {
        Bounded w = n(q, "w", 100, 4096), h = n(q, "h", 100, 4096);
        if (!w.ok || !h.ok) return refuse();
        if (!is_radar_picture_size(w.value, h.value)) return refuse();
        std::string size = "&WIDTH=" + num(w.value) + "&HEIGHT=" + num(h.value) + "&FORMAT=image/png&TRANSPARENT=true";
        // A past composite: `time` in Unix seconds, on a 5-minute step, within the last 24 hours.
        if (!first(q, "time").empty()) {
            auto at = iem_time(q, now);
            if (!at) return refuse();
            return make(b.iem,
                        "/cgi-bin/wms/nexrad/n0q-t.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
                        "&LAYERS=nexrad-n0q-wmst&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51" + size +
                            "&TIME=" + utc_instant(*at),
                        240);
        }
        return make(b.iem,
                    "/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
                    "&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51" + size,
                    240);
    }
    if (k == "iris")
        return make(b.iris,
                    "/fdsnws/station/1/query?net=IU,II,IC,CU,GT,G,GE,IM,US&level=station"
                    "&format=text&nodata=404&endafter=" + utc_date(now),
                    604800);
    if (k == "adsb") {
        Bounded lat = n(q, "lat", -90, 90), lon = n(q, "lon", -180, 180);
        if (!lat.ok || !lon.ok) return refuse();
        return make(b.adsb, "/v2/lat/" + num(lat.value) + "/lon/" + num(lon.value) + "/dist/250", 15);
    }
    if (k == "kiwi") return make(b.kiwi, "/kiwisdr_com.js", 3600);
    if (k == "ndbc") return make(b.ndbc, "/activestations.xml", 86400);
    if (k == "usgs") {
        std::string_view f = first(q, "f");
        if (!is_earthquake_feed(f)) return refuse();
        return make(b.usgs, "/earthquakes/feed/v1.0/summary/" + std::string(f) + ".geojson", 90);
    }
    if (k == "radio")
        return make(b.radio,
                    "/json/stations/search?has_geo_info=true&hidebroken=true&order=votes"
                    "&reverse=true&limit=6000",
                    86400);
    if (k == "nexrad") return make(b.nexrad, "/access/homr/file/nexrad-stations.txt", 1209600);
    if (k == "rvmaps") return make(b.rvmaps, "/public/weather-maps.json", 240);
    if (k == "rvtile") {
        std::string_view path = first(q, "path");
        if (!is_rainviewer_path(path)) return refuse();
        Bounded z = n(q, "z", 0, 7), x = n(q, "x", 0, 127), y = n(q, "y", 0, 127);
        if (!z.ok || !x.ok || !y.ok) return refuse();
        if (!is_tile_of_zoom(z.value, x.value, y.value)) return refuse();
        // The tile size in pixels; 256 when not given.
        Bounded size = first(q, "size").empty() ? Bounded{256, true} : n(q, "size", 256, 512);
        if (!size.ok || !is_radar_tile_size(size.value)) return refuse();
        return make(b.rvtile,
                    std::string(path) + "/" + num(size.value) + "/" + num(z.value) + "/" + num(x.value) + "/" +
                        num(y.value) + "/2/1_1.png",
                    900);
    }
    if (k == "adsbmil") return make(b.adsbmil, "/v2/mil", 30);
    if (k == "ovation") return make(b.ovation, "/json/ovation_aurora_latest.json", 300);
    if (k == "schumann") return make(b.schumann, "/new/shm.jpg", 1800);
    if (k == "celestrak") {
        std::string_view g = first(q, "g");
        if (!is_satellite_group(g)) return refuse();
        return make(b.celestrak, "/NORAD/elements/gp.php?GROUP=" + std::string(g) + "&FORMAT=tle", 7200);
    }
    return refuse();
}

}  // namespace

Target target(const Query& q, const UpstreamBases& b, std::chrono::system_clock::time_point now) {
    Target t = address_of(q, b, now);
    if (!t.address.empty()) {
        t.types = answer_types(first(q, "k"));
        t.source = service_of(first(q, "k"));
    }
    return t;
}

}  // namespace vt
