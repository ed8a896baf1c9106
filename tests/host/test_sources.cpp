// Table tests of the query parser, the parameter reader `n` and `target`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../../host/sources.hpp"

namespace {

using namespace std::chrono;
using vt::Query;

// 2026-12-21 12:00:00 UTC.
const system_clock::time_point noon = sys_days{year{2026} / 12 / 21} + hours{12};

// Gives every source the same host, so the expected addresses in the tables share one prefix. A
// row that picked another source's base would go unnoticed with it, which is why
// EachSourceUsesItsOwnBase sets a different host per key.
vt::UpstreamBases bases() { return vt::UpstreamBases::all("http://up.test"); }

// The raw text has to be split at '&' and at the first '=' before escapes are decoded: "k=a=b"
// keeps "a=b" as its value. A plus sign becomes a space in names as well as in values, and
// "%6B=kp" is found under "k" because names are decoded too. Repeated names collect their values
// in the order they came.
TEST(ParseQuery, DecodesAndKeepsOrder) {
    struct Case { const char* raw; const char* name; std::vector<std::string> values; };
    // {""} and {} mean different things here: one empty value, from "k" or "k=", against no value
    // at all, from a pair that was dropped. The NUL row builds its string by length, since the
    // literal "\0" would convert to an empty string.
    const Case cases[] = {
        {"k=kp", "k", {"kp"}},
        {"k=kp&k=iem", "k", {"kp", "iem"}},
        {"path=%2Fv2%2Fradar%2Fab_1", "path", {"/v2/radar/ab_1"}},
        {"a=x+y%20z", "a", {"x y z"}},
        {"a+b=1", "a b", {"1"}},
        {"%6B=kp", "k", {"kp"}},
        {"k", "k", {""}},
        {"k=", "k", {""}},
        {"&&k=a=b&", "k", {"a=b"}},
        {"k=%zz&k=kp", "k", {"kp"}},     // a bad escape drops its pair only
        {"k=kp%", "k", {}},
        {"k=kp%4", "k", {}},
        {"k=%00", "k", {std::string(1, '\0')}},
    };
    for (const auto& c : cases) {
        Query q = vt::parse_query(c.raw);
        auto it = q.find(c.name);
        // A name that isn't in the map counts as an empty list, so rows with a dropped pair
        // compare like the others.
        std::vector<std::string> got = it == q.end() ? std::vector<std::string>{} : it->second;
        EXPECT_EQ(got, c.values) << c.raw;
    }
}

// Rounding comes before the range check, and halves go away from zero. With the range 100 to 4096,
// "99.5" becomes 100 and passes while "4096.5" becomes 4097 and fails; "-0.5" becomes -1. A number
// that misses the range still reports its rounded value, but text that isn't a finite decimal
// number, or doesn't fit int64, reports 0.
TEST(ParameterReader, ParsesRoundsAndBounds) {
    // The full int64 range takes the bounds out of play, so rows using it fail on the conversion
    // alone. Its edges are uneven: -9223372036854775808 is the lowest int64 and passes, the same
    // number without the sign is one past the highest and fails. 9223372036854774784 is the
    // largest double below that limit, hence the last value that can pass through a double
    // unchanged.
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    struct Case { const char* text; std::int64_t lo, hi; std::int64_t value; bool ok; };
    const Case cases[] = {
        {"100", 100, 4096, 100, true},
        {"99.5", 100, 4096, 100, true},
        {"99.4", 100, 4096, 99, false},
        {"4096.5", 100, 4096, 4097, false},
        {"4096.4", 100, 4096, 4096, true},
        {"1e3", 100, 4096, 1000, true},
        {"1E3", 100, 4096, 1000, true},
        {"2.5e+2", 100, 4096, 250, true},
        {"12e-1", 0, 7, 1, true},
        {"-0.5", -90, 90, -1, true},
        {"-0.4", -90, 90, 0, true},
        {"0.5", -90, 90, 1, true},
        {"-90.5", -90, 90, -91, false},
        {"51.5", -90, 90, 52, true},
        {"-0.13", -180, 180, 0, true},
        {"+5", 0, 7, 5, true},
        {".5", 0, 7, 1, true},
        {"5.", 0, 7, 5, true},
        {"007", 0, 7, 7, true},
        {"1e-400", 0, 7, 0, true},        // underflow is zero, not an error
        {"", 0, 7, 0, false},
        {" 5", 0, 7, 0, false},
        {"5 ", 0, 7, 0, false},
        {"5x", 0, 7, 0, false},
        {"--5", 0, 7, 0, false},
        {".", 0, 7, 0, false},
        {"e5", 0, 7, 0, false},
        {"1e", 0, 7, 0, false},
        {"1e+", 0, 7, 0, false},
        {"1,5", 0, 7, 0, false},
        {"0x5", 0, 7, 0, false},
        {"0x1p2", 0, 7, 0, false},
        {"inf", i64min, i64max, 0, false},
        {"-Infinity", i64min, i64max, 0, false},
        {"NaN", i64min, i64max, 0, false},
        {"1e309", i64min, i64max, 0, false},   // beyond the double range
        {"9.3e18", i64min, i64max, 0, false},  // beyond int64
        {"-9.3e18", i64min, i64max, 0, false},
        {"9223372036854775808", i64min, i64max, 0, false},
        {"-9223372036854775808", i64min, i64max, i64min, true},
        {"9223372036854774784", i64min, i64max, 9223372036854774784, true},
    };
    for (const auto& c : cases) {
        // The query is built by hand instead of parsed, so "+5" reaches the reader with its plus
        // sign. Through parse_query the plus would turn into a space, and " 5" is refused.
        Query q{{"w", {c.text}}};
        vt::Bounded b = vt::n(q, "w", c.lo, c.hi);
        // The quotes in the message make a leading or trailing space visible when a row such as "5
        // " fails.
        EXPECT_EQ(b.ok, c.ok) << '"' << c.text << '"';
        // The value is compared on failed rows too, which fixes what a caller sees if it reads the
        // value without looking at ok: 99 for "99.4", 0 for "5x".
        EXPECT_EQ(b.value, c.value) << '"' << c.text << '"';
    }
}

// A bad first value isn't rescued by a good second one: {"500", "5"} fails in the range 0 to 7. A
// missing name gives a result that isn't ok, so an optional parameter has to be told apart from a
// missing one before the reader is called.
TEST(ParameterReader, FirstValueCountsAndMissingIsEmpty) {
    EXPECT_EQ(vt::n(Query{{"w", {"5", "500"}}}, "w", 0, 7).value, 5);
    EXPECT_TRUE(vt::n(Query{{"w", {"5", "500"}}}, "w", 0, 7).ok);
    EXPECT_FALSE(vt::n(Query{{"w", {"500", "5"}}}, "w", 0, 7).ok);
    EXPECT_FALSE(vt::n(Query{}, "w", 0, 7).ok);
}

// Query text -> expected address (empty: refused) and freshness.
struct TargetCase { std::string query; std::string address; long long fresh; };

// A refusal is an empty address together with a freshness of 0; a row that passes must match the
// whole address, character for character. Parameters a source doesn't use leave no trace in it:
// "k=kp&w=5&_=123" gives the same address as "k=kp", so extra parameters can't multiply the
// addresses asked upstream.
TEST(Target, BuildsEveryRowAndRefusesTheRest) {
    const std::string B = "http://up.test";
    // The iem box spans 62 by 28 degrees, so the height must be round(w · 28 / 62): 2400 gives
    // 1083.87, hence 1084, and 1085 is refused. 220 by 99 has the right shape but falls under the
    // minimum of 100. Tile columns and rows run from 0 to 2^z - 1, so zoom 3 takes 7 and refuses
    // 8. A frame path may have 64 characters: the ten of "/v2/radar/" plus 54 for the name. The
    // numbers are rounded first, so z=6.6 asks for zoom 7.
    const TargetCase cases[] = {
        {"k=kp", B + "/products/noaa-planetary-k-index.json", 600},
        {"k=kp&w=5&_=123", B + "/products/noaa-planetary-k-index.json", 600},
        {"k=iem&w=2400&h=1084",
         B + "/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1&LAYERS=nexrad-n0q-900913"
             "&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=2400&HEIGHT=1084&FORMAT=image/png&TRANSPARENT=true",
         240},
        {"k=iem&w=1199.5&h=5.42e2",
         B + "/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1&LAYERS=nexrad-n0q-900913"
             "&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=1200&HEIGHT=542&FORMAT=image/png&TRANSPARENT=true",
         240},
        {"k=iem&w=221&h=100", B + "/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
             "&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=221&HEIGHT=100"
             "&FORMAT=image/png&TRANSPARENT=true", 240},
        {"k=iem&w=99.4&h=400", "", 0},
        {"k=iem&w=4096.5&h=400", "", 0},
        {"k=iem&w=800", "", 0},
        // Only pictures of square pixels, as the pages ask: no width x height key minting.
        {"k=iem&w=800&h=400", "", 0},
        {"k=iem&w=2400&h=1085", "", 0},
        {"k=iem&w=220&h=99", "", 0},
        {"k=iris",
         B + "/fdsnws/station/1/query?net=IU,II,IC,CU,GT,G,GE,IM,US&level=station&format=text&nodata=404"
             "&endafter=2026-12-21",
         604800},
        {"k=adsb&lat=51.5&lon=-0.13", B + "/v2/lat/52/lon/0/dist/250", 15},
        {"k=adsb&lat=-0.5&lon=-180", B + "/v2/lat/-1/lon/-180/dist/250", 15},
        {"k=adsb&lat=-0.4&lon=180", B + "/v2/lat/0/lon/180/dist/250", 15},
        {"k=adsb&lat=91&lon=0", "", 0},
        {"k=adsb&lat=10", "", 0},
        {"k=adsb&lat=10&lon=180.5", "", 0},
        {"k=kiwi", B + "/kiwisdr_com.js", 3600},
        {"k=ndbc", B + "/activestations.xml", 86400},
        {"k=usgs&f=all_day", B + "/earthquakes/feed/v1.0/summary/all_day.geojson", 90},
        {"k=usgs&f=significant_month", B + "/earthquakes/feed/v1.0/summary/significant_month.geojson", 90},
        {"k=usgs&f=2.5_week", B + "/earthquakes/feed/v1.0/summary/2.5_week.geojson", 90},
        {"k=usgs&f=1.0_day", "", 0},
        {"k=usgs&f=ALL_DAY", "", 0},
        {"k=usgs&f=all_day%0A", "", 0},
        {"k=usgs", "", 0},
        {"k=radio",
         B + "/json/stations/search?has_geo_info=true&hidebroken=true&order=votes&reverse=true&limit=6000",
         86400},
        {"k=nexrad", B + "/access/homr/file/nexrad-stations.txt", 1209600},
        {"k=rvmaps", B + "/public/weather-maps.json", 240},
        {"k=rvtile&path=/v2/radar/1700000000&z=3&x=4&y=5", B + "/v2/radar/1700000000/256/3/4/5/2/1_1.png", 900},
        {"k=rvtile&path=%2Fv2%2Fradar%2Fnowcast_ab12&z=7&x=127&y=127",
         B + "/v2/radar/nowcast_ab12/256/7/127/127/2/1_1.png", 900},
        // Only tiles that exist at their zoom, and frame names of a bounded length.
        {"k=rvtile&path=/v2/radar/abc&z=0&x=127&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=3&x=8&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=3&x=7&y=8", "", 0},
        {"k=rvtile&path=/v2/radar/" + std::string(54, 'a') + "&z=0&x=0&y=0",
         B + "/v2/radar/" + std::string(54, 'a') + "/256/0/0/0/2/1_1.png", 900},
        {"k=rvtile&path=/v2/radar/" + std::string(55, 'a') + "&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=6.6&x=-0.4&y=0", B + "/v2/radar/abc/256/7/0/0/2/1_1.png", 900},
        {"k=rvtile&path=/v2/radar/abc&z=8&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=0&x=128&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=0&x=0&y=-1", "", 0},
        {"k=rvtile&path=/v2/radar/abc&z=0&x=0", "", 0},
        {"k=rvtile&path=/v2/radar/&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/..&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/a/..&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc/&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc%0A&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/a-b&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/a+b&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/a%3Fb&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=x/v2/radar/abc&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=//v2/radar/abc&z=0&x=0&y=0", "", 0},
        {"k=rvtile&path=/V2/radar/abc&z=0&x=0&y=0", "", 0},
        {"k=rvtile&z=0&x=0&y=0", "", 0},
        // The tile size: 256 or 512 pixels, 256 when not given.
        {"k=rvtile&path=/v2/radar/abc&size=512&z=2&x=3&y=1", B + "/v2/radar/abc/512/2/3/1/2/1_1.png", 900},
        {"k=rvtile&path=/v2/radar/abc&size=256&z=2&x=3&y=1", B + "/v2/radar/abc/256/2/3/1/2/1_1.png", 900},
        {"k=rvtile&path=/v2/radar/abc&size=511.6&z=7&x=0&y=0", B + "/v2/radar/abc/512/7/0/0/2/1_1.png", 900},
        {"k=rvtile&path=/v2/radar/abc&size=384&z=2&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&size=1024&z=2&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&size=128&z=2&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&size=x&z=2&x=0&y=0", "", 0},
        {"k=rvtile&path=/v2/radar/abc&size=512&z=8&x=0&y=0", "", 0},
        {"k=adsbmil", B + "/v2/mil", 30},
        {"k=ovation", B + "/json/ovation_aurora_latest.json", 300},
        {"k=schumann", B + "/new/shm.jpg", 1800},
        {"k=celestrak&g=starlink", B + "/NORAD/elements/gp.php?GROUP=starlink&FORMAT=tle", 7200},
        {"k=celestrak&g=iridium-NEXT", B + "/NORAD/elements/gp.php?GROUP=iridium-NEXT&FORMAT=tle", 7200},
        {"k=celestrak&g=cosmos-2251-debris", B + "/NORAD/elements/gp.php?GROUP=cosmos-2251-debris&FORMAT=tle", 7200},
        {"k=celestrak&g=cosmos-2251-debris%26FORMAT%3Djson", "", 0},
        {"k=celestrak&g=Starlink", "", 0},
        {"k=celestrak&g=iridium-next", "", 0},
        {"k=celestrak&g=", "", 0},
        {"k=celestrak", "", 0},
        {"k=celestrak&g=starlink&g=Starlink", B + "/NORAD/elements/gp.php?GROUP=starlink&FORMAT=tle", 7200},
        {"", "", 0},
        {"k=", "", 0},
        {"k", "", 0},
        {"K=kp", "", 0},
        {"k=KP", "", 0},
        {"k=kp2", "", 0},
        {"k=%20kp", "", 0},
        {"k=kp+", "", 0},
        {"k=iem2&w=800&h=400", "", 0},
        {"k=other&k=kp", "", 0},
        {"k=kp&k=other", B + "/products/noaa-planetary-k-index.json", 600},
    };
    for (const auto& c : cases) {
        // Going through parse_query means the checks in target meet decoded text.
        // "%26FORMAT%3Djson" arrives as "&FORMAT=json" inside the group name, and the name then
        // matches no group. The fixed noon keeps the iris date at 2026-12-21 whatever day the test
        // runs.
        vt::Target t = vt::target(vt::parse_query(c.query), bases(), noon);
        EXPECT_EQ(t.address, c.address) << c.query;
        EXPECT_EQ(t.fresh.count(), c.fresh) << c.query;
    }
}

// With a different host behind each key, an address built on the wrong base fails here. adsb and
// adsbmil have separate bases although they share one service name, and so do rvmaps and rvtile.
TEST(Target, EachSourceUsesItsOwnBase) {
    vt::UpstreamBases b;
    // The second column is the base key, equal to the k value of its query. Sources that need
    // parameters get valid ones, because a refused query has an empty address and would show
    // nothing about its base.
    const std::pair<const char*, const char*> rows[] = {
        {"k=kp", "kp"},           {"k=iem&w=1200&h=542", "iem"},
        {"k=iris", "iris"},       {"k=adsb&lat=0&lon=0", "adsb"},
        {"k=kiwi", "kiwi"},       {"k=ndbc", "ndbc"},
        {"k=usgs&f=all_day", "usgs"}, {"k=radio", "radio"},
        {"k=nexrad", "nexrad"},   {"k=rvmaps", "rvmaps"},
        {"k=rvtile&path=/v2/radar/a&z=0&x=0&y=0", "rvtile"},
        {"k=adsbmil", "adsbmil"}, {"k=ovation", "ovation"},
        {"k=schumann", "schumann"}, {"k=celestrak&g=geo", "celestrak"},
    };
    int i = 0;
    // All hosts are set before the first address is built, numbered by row: kp gets s0, iem s1,
    // and so on to s14 for celestrak.
    for (auto& [query, key] : rows) b.set(key, "http://s" + std::to_string(i++) + ".test");
    i = 0;
    // The counter starts again at 0, and the rows must be walked in the same order as above for
    // the numbers to match.
    for (auto& [query, key] : rows) {
        std::string want = "http://s" + std::to_string(i++) + ".test/";
        // rfind with position 0 can match at the start only, so this is a prefix test; an empty
        // address gives npos and fails. The slash at the end of the wanted text also checks that
        // the path follows the host directly.
        EXPECT_EQ(vt::target(vt::parse_query(query), b, noon).address.rfind(want, 0), 0u) << query;
    }
    // A key outside the table has no base to read or set.
    EXPECT_THROW(b.set("nope", "http://s.test"), std::out_of_range);
    // The cast drops the result on purpose, since just the exception matters here.
    EXPECT_THROW(static_cast<void>(b.of("nope")), std::out_of_range);
}

// The iris address carries the current day, so it changes once a day, at midnight UTC. Taking the
// date from local time would move that change to another instant and fail one of the two checks in
// any zone with an offset.
TEST(Target, IrisAddressFollowsTheUtcDate) {
    const auto midnight = sys_days{year{2027} / 1 / 1};
    Query q{{"k", {"iris"}}};
    // One second before midnight is 2026-12-31 23:59:59, so the year, month and day all have to
    // change between the two calls.
    std::string before = vt::target(q, bases(), midnight - seconds{1}).address;
    std::string after = vt::target(q, bases(), midnight).address;
    EXPECT_NE(before, after);
    EXPECT_TRUE(before.ends_with("&endafter=2026-12-31")) << before;
    EXPECT_TRUE(after.ends_with("&endafter=2027-01-01")) << after;
}

// A past US radar composite: time in Unix seconds, rounded down to 5 minutes, within
// the 24 hours before now (noon is 1797854400).
TEST(Target, IemTimeIsBoundedAndRounded) {
    // 361 = round(800 · 28 / 62), the one height the pages ask with a width of 800.
    const std::string past = "http://up.test/cgi-bin/wms/nexrad/n0q-t.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
                             "&LAYERS=nexrad-n0q-wmst&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=800&HEIGHT=361"
                             "&FORMAT=image/png&TRANSPARENT=true&TIME=";
    // Without a time the address uses another script and another layer, and has no TIME field:
    // n0q.cgi and nexrad-n0q-900913 in place of n0q-t.cgi and nexrad-n0q-wmst.
    const std::string live = "http://up.test/cgi-bin/wms/nexrad/n0q.cgi?SERVICE=WMS&REQUEST=GetMap&VERSION=1.1.1"
                             "&LAYERS=nexrad-n0q-900913&STYLES=&SRS=EPSG:4326&BBOX=-127,23,-65,51&WIDTH=800&HEIGHT=361"
                             "&FORMAT=image/png&TRANSPARENT=true";
    // Steps are 300 seconds long and noon falls exactly on one. 1797854399 goes down to
    // 1797854100, which is 11:55. The upper limit applies to the rounded time: 1797854401 lies one
    // second after now, yet comes down to noon and passes, while 1797854700 is a step of its own
    // and is refused. An unreadable time is refused too, and doesn't fall back to the latest
    // picture.
    const TargetCase cases[] = {
        {"time=1797854400", past + "2026-12-21T12:00:00Z", 240},
        {"time=1797854399", past + "2026-12-21T11:55:00Z", 240},
        {"time=1797854399.6", past + "2026-12-21T12:00:00Z", 240},   // rounds to the second, then down to the step
        {"time=1797854401", past + "2026-12-21T12:00:00Z", 240},     // inside the newest step
        {"time=1797768000", past + "2026-12-20T12:00:00Z", 240},     // exactly 24 hours back
        {"time=1.7978544e9", past + "2026-12-21T12:00:00Z", 240},
        {"time=1797854700", "", 0},                                   // the next step is after now
        {"time=1797767999", "", 0},                                   // more than 24 hours back
        {"time=0", "", 0},
        {"time=-1797854400", "", 0},
        {"time=99999999999999999999", "", 0},
        {"time=2026-12-21T12:00:00Z", "", 0},
        {"time=1797854400%26LAYERS%3Dx", "", 0},
        {"time=nan", "", 0},
        {"time=", live, 240},                                          // empty reads as missing: the latest
        {"", live, 240},
        {"w=99&time=1797854400", "", 0},                               // the size is still checked
    };
    for (const auto& c : cases) {
        // For the row with empty text the query ends in '&'; the parser passes over the empty
        // pair, so that row has no time at all.
        std::string query = std::string("k=iem&w=800&h=361&") + c.query;
        // The first value of a name counts, so a row that brings its own w must not follow the
        // default one. Otherwise w=99 would be ignored behind w=800 and the row would pass.
        if (std::string(c.query).rfind("w=", 0) == 0) query = std::string("k=iem&h=361&") + c.query;
        vt::Target t = vt::target(vt::parse_query(query), bases(), noon);
        EXPECT_EQ(t.address, c.address) << query;
        EXPECT_EQ(t.fresh.count(), c.fresh) << query;
    }
    EXPECT_EQ(vt::utc_instant(0), "1970-01-01T00:00:00Z");
    // 951782400 is the start of 29 February 2000, and 86399 seconds more is the last second of
    // that day. It covers the leap day of a year divisible by 400 as well as the end of a day.
    EXPECT_EQ(vt::utc_instant(951782400 + 86399), "2000-02-29T23:59:59Z");
}

// The names accepted here go into the upstream address as they are, so matching must cover the
// whole text and its case.
TEST(Sets, ExactMembersOnly) {
    for (auto f : {"all_hour", "all_day", "2.5_day", "4.5_day", "significant_week", "2.5_week", "4.5_week",
                   "all_week", "2.5_month", "4.5_month", "significant_month"})
        EXPECT_TRUE(vt::is_earthquake_feed(f)) << f;
    for (auto g : {"stations", "gps-ops", "glo-ops", "galileo", "beidou", "weather", "resource", "geo",
                   "starlink", "amateur", "noaa", "goes", "sarsat", "iridium-NEXT", "oneweb", "science",
                   "radar", "visual", "active", "cosmos-1408-debris", "fengyun-1c-debris", "iridium-33-debris",
                   "cosmos-2251-debris"})
        EXPECT_TRUE(vt::is_satellite_group(g)) << g;
    // These are near misses: a trailing space, and the front or back part of a real feed name.
    for (auto bad : {"", "all", "all_day ", "significant", "week"}) EXPECT_FALSE(vt::is_earthquake_feed(bad)) << bad;
    // "gps" and "iridium" are the beginnings of accepted groups, and the last entry is an accepted
    // group with an extra address field behind it.
    for (auto bad : {"", "GEO", "gps", "active ", "iridium", "debris", "cosmos-1408", "FENGYUN-1C-DEBRIS",
                     "iridium-33-debris ", "cosmos-2251-debris&FORMAT=json"})
        EXPECT_FALSE(vt::is_satellite_group(bad)) << bad;
}

}  // namespace

// The base is chosen by the k value but the source name by the service, so two rows can have
// separate bases and still be counted as one. A refused query has an empty source name.
TEST(Target, RowsOfOneServiceShareItsName) {
    // Budgets and holds after a 429 go by the service, so RainViewer's index and tiles count together.
    vt::UpstreamBases b = vt::UpstreamBases::all("http://up.test");
    // No row below puts the date in its address, so this instant serves as an argument and doesn't
    // affect the result.
    const std::chrono::system_clock::time_point now{std::chrono::seconds(1766318400)};  // 21 Dec 2025 12:00 UTC
    struct Case { const char* query; std::string_view service; };
    for (auto [query, service] : std::vector<Case>{
             {"k=rvmaps", "rainviewer"}, {"k=rvtile&path=/v2/radar/a&size=512&z=2&x=0&y=0", "rainviewer"},
             {"k=adsb&lat=1&lon=2", "adsb"}, {"k=adsbmil", "adsb"}, {"k=kp", "swpc"}, {"k=ovation", "swpc"},
             {"k=usgs&f=all_day", "usgs"}, {"k=celestrak&g=geo", "celestrak"}, {"k=nope", ""}}) {
        EXPECT_EQ(vt::target(vt::parse_query(query), b, now).source, service) << query;
    }
}
