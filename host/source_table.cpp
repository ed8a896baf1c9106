// The source rows.
#include "source_table.hpp"

namespace vt {
namespace {

using namespace std::chrono_literals;
using Path = std::optional<std::string>;

// Holds the upstream sources as compile-time data, with two lookups over it. The target function
// finds a row by key, reads the row's bounds into Asked::values and calls the row's builder, which
// uses those values by position. Builders that take further text from the query check it before it
// enters a path, and return nothing to refuse. A static_assert stops the build on an incomplete
// row or a repeated key.
constexpr std::array<std::string_view, 1> json = {"application/json"};
// Rows, and the Targets made from them, keep only spans over these arrays, so the arrays must live
// as long as the program.
constexpr std::array<std::string_view, 2> geojson = {"application/json", "application/geo+json"};
constexpr std::array<std::string_view, 1> text = {"text/plain"};
constexpr std::array<std::string_view, 2> xml = {"text/xml", "application/xml"};
constexpr std::array<std::string_view, 1> png = {"image/png"};
constexpr std::array<std::string_view, 1> jpeg = {"image/jpeg"};

// The US radar composite over a box of 62 by 28 degrees, the latest or (with
// `time` in Unix seconds) a past one on a 5-minute step within the last 24 hours.
Path iem_picture(const Asked& a) {
    // The positions follow the iem row's bounds: 0 is w, 1 is h. Reordering the bounds there means
    // changing the indexes here.
    if (!is_radar_picture_size(a.values[0], a.values[1])) return {};
    // number() writes the parsed integer and not the client's text, so w=620 and w=620.2 build the
    // same address.
    const std::string size = "&WIDTH=" + a.number(0) + "&HEIGHT=" + a.number(1) +
                             "&FORMAT=image/png&TRANSPARENT=true";
    // An absent and an empty `time` both mean the latest picture.
    if (first(a.query, "time").empty())
        return "/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
               "&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51" + size;
    auto at = iem_time(a.query, a.now);
    // A `time` that is present but unreadable or outside the window refuses; it does not fall back
    // to the latest picture.
    if (!at) return {};
    return "/cgi-bin/wms/nexrad/n0q-t.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
           "&LAYERS=nexrad-n0q-wmst&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51" + size +
           "&TIME=" + utc_instant(*at);
}

// A radar tile of one frame: only tiles that exist at their zoom, 256 or 512 pixels.
Path radar_tile(const Asked& a) {
    std::string_view path = first(a.query, "path");
    if (!is_rainviewer_path(path)) return {};
    // The row's bounds let x and y reach 127 at every zoom, which is right for zoom 7 only. This
    // narrows them to the zoom asked for: at zoom 3 the highest is 7.
    if (!is_tile_of_zoom(a.values[0], a.values[1], a.values[2])) return {};
    if (!is_radar_tile_size(a.values[3])) return {};
    // The address wants the size first, while the values come as z, x, y, size. Zoom 3, x 5, y 2
    // at 256 pixels gives path + "/256/3/5/2/2/1_1.png". The path brings its own leading slash.
    return std::string(path) + "/" + a.number(3) + "/" + a.number(0) + "/" + a.number(1) + "/" + a.number(2) +
           "/2/1_1.png";
}

// Columns: key, base, service, freshness, answer types, bounded numbers, address.
// The KiwiSDR list is a script upstream but the pages read it as text, so it is sent as text.
constexpr std::array<SourceRow, 15> rows{{
    {"kp", "https://services.swpc.noaa.gov", "swpc", 600s, json, {},
     [](const Asked&) -> Path { return "/products/noaa-planetary-k-index.json"; }},
    {"iem", "https://mesonet.agron.iastate.edu", "iem", 240s, png, {{{"w", 100, 4096}, {"h", 100, 4096}}},
     iem_picture},
    {"iris", "https://service.iris.edu", "iris", 604800s, text, {},
     [](const Asked& a) -> Path {
         // The date makes this address change from one UTC day to the next.
         return "/fdsnws/station/1/query?net=IU,II,IC,CU,GT,G,GE,IM,US&level=station"
                "&format=text&nodata=404&endafter=" + utc_date(a.now);
     }},
    {"adsb", "https://api.adsb.lol", "adsb", 15s, json, {{{"lat", -90, 90}, {"lon", -180, 180}}},
     [](const Asked& a) -> Path { return "/v2/lat/" + a.number(0) + "/lon/" + a.number(1) + "/dist/250"; }},
    {"kiwi", "http://rx.linkfanel.net", "kiwi", 3600s, text, {},
     [](const Asked&) -> Path { return "/kiwisdr_com.js"; }},
    {"ndbc", "https://www.ndbc.noaa.gov", "ndbc", 86400s, xml, {},
     [](const Asked&) -> Path { return "/activestations.xml"; }},
    {"usgs", "https://earthquake.usgs.gov", "usgs", 90s, geojson, {},
     [](const Asked& a) -> Path {
         std::string_view f = first(a.query, "f");
         // An absent `f` reads as "", which is not in the list, so it refuses as well.
         if (!is_earthquake_feed(f)) return {};
         return "/earthquakes/feed/v1.0/summary/" + std::string(f) + ".geojson";
     }},
    {"radio", "https://de1.api.radio-browser.info", "radio", 86400s, json, {},
     [](const Asked&) -> Path {
         return "/json/stations/search?has_geo_info=true&hidebroken=true&order=votes&reverse=true&limit=6000";
     }},
    {"nexrad", "https://www.ncei.noaa.gov", "nexrad", 1209600s, text, {},
     [](const Asked&) -> Path { return "/access/homr/file/nexrad-stations.txt"; }},
    {"rvmaps", "https://api.rainviewer.com", "rainviewer", 240s, json, {},
     [](const Asked&) -> Path { return "/public/weather-maps.json"; }},
    {"rvtile", "https://tilecache.rainviewer.com", "rainviewer", 900s, png,
     {{{"z", 0, 7}, {"x", 0, 127}, {"y", 0, 127}, {"size", 256, 512, 256}}}, radar_tile},
    {"adsbmil", "https://api.adsb.lol", "adsb", 30s, json, {},
     [](const Asked&) -> Path { return "/v2/mil"; }},
    {"ovation", "https://services.swpc.noaa.gov", "swpc", 300s, json, {},
     [](const Asked&) -> Path { return "/json/ovation_aurora_latest.json"; }},
    {"schumann", "http://sosrff.tsu.ru", "schumann", 1800s, jpeg, {},
     [](const Asked&) -> Path { return "/new/shm.jpg"; }},
    {"celestrak", "https://celestrak.org", "celestrak", 7200s, text, {},
     [](const Asked& a) -> Path {
         std::string_view g = first(a.query, "g");
         // The group is matched exactly before it enters the address; an absent `g` refuses too.
         if (!is_satellite_group(g)) return {};
         return "/NORAD/elements/gp.php?GROUP=" + std::string(g) + "&FORMAT=tle";
     }},
}};

// Every row complete, and no key twice.
constexpr bool sound(const std::array<SourceRow, rows.size()>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SourceRow& r = table[i];
        // target calls build without a null check, and an empty key would match a query that has
        // no `k`.
        if (r.key.empty() || r.base.empty() || r.service.empty() || r.fresh <= 0s || r.types.empty() || !r.build)
            return false;
        // Comparing with the earlier rows only still covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (table[j].key == r.key) return false;
    }
    return true;
}
static_assert(sound(rows));

}  // namespace

// The table has static storage, so this span and the pointers from source_row stay valid for the
// whole run.
std::span<const SourceRow> source_rows() { return rows; }

const SourceRow* source_row(std::string_view key) {
    // The first match is the only one, because sound() refuses repeated keys.
    for (const SourceRow& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

}  // namespace vt
