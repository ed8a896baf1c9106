// Proxy answers a shared cache in front can keep: Cache-Control by the row's
// freshness and the copy's age, strong tags and Last-Modified, 304 on a
// matching If-None-Match, no-store on every failure, the gzip form of text,
// and one key (one fetch, one tag) for equal queries however they are written.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <system_error>

#include "deadline.hpp"
#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "gunzip.hpp"
#include "proxy.hpp"
#include "row_queries.hpp"
#include "source_table.hpp"

namespace {

using namespace std::chrono_literals;
using vt::testing::FakeClocks;
using vt::testing::fixture_body;
using vt::testing::FixtureUpstream;

using vt::testing::row_queries;

// Builds the exact header expected: only max-age shrinks with the copy's age, while
// stale-while-revalidate stays at the row's full freshness. With fresh 90 and 30 seconds gone,
// remaining is 60 and the text reads max-age=60, stale-while-revalidate=90.
std::string control_of(std::int64_t remaining, std::int64_t fresh) {
    return "public, max-age=" + std::to_string(remaining) + ", stale-while-revalidate=" + std::to_string(fresh) +
           ", stale-if-error=86400";
}

class SharedCache : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a fixture
    // that did not start.
    void SetUp() override { ASSERT_TRUE(fixture.running()); }

    // Points the sources and the site's own address at the fixture, so that its counts and modes
    // cover what the proxy asks for.
    static vt::Settings settings_for(const std::string& base) {
        vt::Settings s;
        s.upstream = vt::UpstreamBases::all(base);
        s.site_base_address = base;
        return s;
    }
    // Calls the proxy directly, with no server in between. An empty if_none_match or
    // accept_encoding leaves that header out altogether, and a null `on` means the shared `up`,
    // whose stored copies last from one ask to the next within a test.
    vt::Response ask(const std::string& query, const std::string& if_none_match = "",
                     const std::string& accept_encoding = "", vt::Upstream* on = nullptr) {
        vt::Request req{vt::http::verb::get, "/vantorel/proxy.php?" + query, 11};
        if (!if_none_match.empty()) req.set(vt::http::field::if_none_match, if_none_match);
        if (!accept_encoding.empty()) req.set(vt::http::field::accept_encoding, accept_encoding);
        vt::Response res;
        vt::proxy(req, res, on ? *on : up);
        return res;
    }
    // Beast gives an empty value for an absent field, so comparing with an empty string here
    // checks that the header was not sent.
    static std::string h(const vt::Response& res, vt::http::field f) { return std::string(res[f]); }

    vt::testing::Deadline deadline;
    FixtureUpstream fixture;
    FakeClocks time;
    // Declared last because its initialisers read fixture and time. Members are destroyed in
    // reverse order, so it also goes before both of them.
    vt::Upstream up{settings_for(fixture.base()), vt::make_fetcher(settings_for(fixture.base())), time.clocks()};
};

TEST_F(SharedCache, EveryRowSaysItsRemainingFreshnessAndItsValidators) {
    const std::regex strong_tag("^\"[0-9a-f]{40}\"$");
    // Together with the lookup below, this makes a row added to the table without a query fail
    // here instead of passing unchecked.
    ASSERT_EQ(row_queries().size(), vt::source_rows().size()) << "a row without a query in this test";
    for (const vt::SourceRow& row : vt::source_rows()) {
        const std::string key(row.key);
        ASSERT_TRUE(row_queries().count(key)) << key;
        const std::string& q = row_queries().at(key);
        const std::int64_t fresh = row.fresh.count();
        // Clears the status=500 that the previous row's last step set; otherwise this row's first
        // fetch would fail with no copy to fall back on.
        fixture.reset();

        vt::Response fetched = ask(q);
        ASSERT_EQ(fetched.result_int(), 200) << key;
        EXPECT_EQ(h(fetched, vt::http::field::cache_control), control_of(fresh, fresh)) << key;
        const std::string tag = h(fetched, vt::http::field::etag);
        EXPECT_TRUE(std::regex_match(tag, strong_tag)) << key << ": " << tag;
        // The date is the same for each row although the fake clock moves on between rows, so it
        // cannot be the time of the fetch.
        EXPECT_EQ(h(fetched, vt::http::field::last_modified), "Sun, 21 Dec 2025 12:00:00 GMT") << key;

        // A third of the freshness later, from the cache: what is left of it, the same validators.
        time.advance(std::chrono::seconds(fresh / 3));
        vt::Response hit = ask(q);
        // Subtracts the same rounded third that the clock moved by: a freshness of 100 moves it 33
        // seconds and leaves 67.
        EXPECT_EQ(h(hit, vt::http::field::cache_control), control_of(fresh - fresh / 3, fresh)) << key;
        EXPECT_EQ(h(hit, vt::http::field::etag), tag) << key;
        EXPECT_EQ(h(hit, vt::http::field::last_modified), "Sun, 21 Dec 2025 12:00:00 GMT") << key;

        // Stale, and the source fails: the copy, with nothing of its freshness left.
        time.advance(std::chrono::seconds(fresh));
        fixture.mode("status=500");
        vt::Response stale = ask(q);
        EXPECT_EQ(stale.result_int(), 200) << key;
        // The copy's age is now fresh / 3 + fresh, past its freshness, and max-age stops at 0.
        // With fresh 90 the age is 120, and the header must not say -30.
        EXPECT_EQ(h(stale, vt::http::field::cache_control), control_of(0, fresh)) << key;
        EXPECT_EQ(h(stale, vt::http::field::etag), tag) << key;
    }
}

TEST_F(SharedCache, TheTagFollowsTheBytesAndAMatchingIfNoneMatchGets304) {
    const std::string q = row_queries().at("usgs");
    vt::Response first = ask(q);
    const std::string tag = h(first, vt::http::field::etag);
    // Has the shape of a real strong tag, so the cases using it fail to match on value and not on
    // form.
    const std::string other_tag = "\"" + std::string(40, '0') + "\"";
    struct Case {
        std::string name, if_none_match;
        unsigned status;
    };
    // If-None-Match uses weak comparison, so a W/ prefix still matches. The gzip case puts -gz
    // before the closing quote, and it matches although this request would get the plain form. A
    // tag without its quotes is no tag and gets the full answer.
    const Case cases[] = {
        {"its tag", tag, 304},
        {"its tag, weak", "W/" + tag, 304},
        {"its tag in a list", other_tag + ", " + tag, 304},
        {"its gzip form's tag", tag.substr(0, tag.size() - 1) + "-gz\"", 304},
        {"any", "*", 304},
        {"another tag", other_tag, 200},
        {"its tag unquoted", tag.substr(1, tag.size() - 2), 200},
    };
    // From the cache while fresh, and from a refetch that brought the same bytes.
    for (bool refetched : {false, true}) {
        for (const auto& c : cases) {
            // Moves the clock inside the inner loop so that each refetched case finds a stale
            // copy; moved once outside it, only the first case would fetch again.
            if (refetched) time.advance(91s);
            vt::Response res = ask(q, c.if_none_match);
            std::string label = c.name + (refetched ? " (refetched)" : " (cached)");
            EXPECT_EQ(res.result_int(), c.status) << label;
            // Holds for the 304 as well: whichever form's tag was sent, the answer names the plain
            // form's tag, since no Accept-Encoding was given.
            EXPECT_EQ(h(res, vt::http::field::etag), tag) << label;
            EXPECT_FALSE(h(res, vt::http::field::cache_control).empty()) << label;
            if (c.status == 304) EXPECT_TRUE(res.body().empty()) << label;
            else EXPECT_EQ(res.body(), first.body()) << label;
        }
    }
    // One fetch for the first ask, none for the seven cached cases, and one for each of the seven
    // refetched cases.
    EXPECT_EQ(fixture.count("/earthquakes/feed/v1.0/summary/all_day.geojson"), 1 + 7);

    // New bytes: a new tag, and the old one no longer matches.
    time.advance(91s);
    fixture.mode("path=/earthquakes/feed/v1.0/summary/all_day.geojson&body={\"features\":[]}");
    vt::Response changed = ask(q, tag);
    EXPECT_EQ(changed.result_int(), 200);
    EXPECT_NE(h(changed, vt::http::field::etag), tag);
    EXPECT_EQ(changed.body(), "{\"features\":[]}");
}

TEST_F(SharedCache, FailuresCarryNoStore) {
    // A system with no thread to give: every fetch is refused.
    const vt::Settings s = settings_for(fixture.base());
    // Throws the error std::thread itself throws when the system has no thread left, so the
    // refusal is reached without using up real threads.
    vt::Upstream full{s, vt::make_fetcher(s), time.clocks(),
                      [](std::function<void()>) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }};
    struct Case {
        std::string name, mode, query;
        unsigned status;
        vt::Upstream* on;
    };
    // An empty mode leaves the fixture as reset left it. The kp and rvmaps queries are asked here
    // for the first time, so no stored copy can turn their failures into a 200.
    const Case cases[] = {
        {"refused query", "", "k=nope", 400, nullptr},
        {"the source never answered", "path=/products/noaa-planetary-k-index.json&status=500", "k=kp", 502, nullptr},
        {"the source limits requests, no copy", "path=/public/weather-maps.json&status=429", "k=rvmaps", 429, nullptr},
        {"too many fetches under way", "", "k=ndbc", 503, &full},
    };
    for (const auto& c : cases) {
        fixture.reset();
        if (!c.mode.empty()) fixture.mode(c.mode);
        vt::Response res = ask(c.query, "", "", c.on);
        EXPECT_EQ(res.result_int(), c.status) << c.name;
        EXPECT_EQ(h(res, vt::http::field::cache_control), "no-store") << c.name;
        EXPECT_TRUE(h(res, vt::http::field::etag).empty()) << c.name;
        EXPECT_TRUE(h(res, vt::http::field::last_modified).empty()) << c.name;
    }
}

TEST_F(SharedCache, TextGoesOutCompressedToClientsThatTakeIt) {
    struct Case {
        std::string name, key, accept;
        bool compressed;
        bool varies;  // the row's answer has a gzip form
    };
    // In "gzip;q=0, *" the explicit refusal outweighs the wildcard, so the plain form goes out.
    const Case cases[] = {
        {"JSON, gzip taken", "radio", "gzip, deflate, br", true, true},
        {"JSON, gzip with a quality", "radio", "br;q=1, gzip;q=0.5", true, true},
        {"JSON, anything taken", "radio", "*", true, true},
        {"JSON, gzip refused", "radio", "gzip;q=0, *", false, true},
        {"JSON, nothing said", "radio", "", false, true},
        {"JSON, identity only", "radio", "identity", false, true},
        {"text, gzip taken", "celestrak", "gzip", true, true},
        {"XML, gzip taken", "ndbc", "gzip", true, true},
        {"a picture, gzip taken", "schumann", "gzip", false, false},
    };
    std::map<std::string, std::string> plain_tags;
    for (const auto& c : cases) {
        const std::string q = row_queries().at(c.key);
        vt::Response res = ask(q, "", c.accept);
        ASSERT_EQ(res.result_int(), 200) << c.name;
        std::string body(res.body().view());
        std::string tag = h(res, vt::http::field::etag);
        // Vary is expected even when the plain form is sent; without it a shared cache could hand
        // one client's form to another that asked differently. The picture has a single form and
        // so no Vary.
        EXPECT_EQ(h(res, vt::http::field::vary), c.varies ? "Accept-Encoding" : "") << c.name;
        if (c.compressed) {
            EXPECT_EQ(h(res, vt::http::field::content_encoding), "gzip") << c.name;
            auto unpacked = vt::testing::gunzip(body);
            ASSERT_TRUE(unpacked) << c.name;
            body = *unpacked;
            EXPECT_TRUE(tag.ends_with("-gz\"")) << c.name << ": " << tag;
        } else {
            EXPECT_EQ(h(res, vt::http::field::content_encoding), "") << c.name;
            EXPECT_FALSE(tag.ends_with("-gz\"")) << c.name << ": " << tag;
            // The last check of this test reads the radio entry. Without a plain radio case,
            // operator[] would create an empty tag there and the comparison would pass without
            // proving anything.
            plain_tags[c.key] = tag;
        }
        vt::Response plain = ask(q);
        // For a compressed answer, body now holds the unpacked bytes, so both forms must carry the
        // same content.
        EXPECT_EQ(body, plain.body()) << c.name;
    }
    // The two forms have two tags (a cache keeps each by its own).
    vt::Response packed = ask(row_queries().at("radio"), "", "gzip");
    EXPECT_NE(h(packed, vt::http::field::etag), plain_tags["radio"]);
}

TEST_F(SharedCache, EqualQueriesAreOneKeyHoweverWritten) {
    // The second only changes the order. The third spells out size=256, which the others leave to
    // the default, escapes the slashes, adds a parameter that does not count, and gives fractions
    // that round to the nearest whole: 2.2 to 2 and 0.6 to 1.
    const std::string written[] = {
        "k=rvtile&path=/v2/radar/abc&z=2&x=1&y=1",
        "y=1&x=1&z=2&path=/v2/radar/abc&k=rvtile",
        "k=rvtile&size=256&path=%2Fv2%2Fradar%2Fabc&z=2.2&x=1&y=0.6&_=123",
    };
    std::set<std::string> tags;
    for (const auto& q : written) {
        vt::Response res = ask(q);
        ASSERT_EQ(res.result_int(), 200) << q;
        tags.insert(h(res, vt::http::field::etag));
    }
    EXPECT_EQ(tags.size(), 1u);
    // One tag alone would not prove one key, since a second fetch of the same bytes gives the same
    // tag. The single fetch does: the later two spellings found the first one's copy.
    EXPECT_EQ(fixture.count("/v2/radar/abc/256/2/1/1/2/1_1.png"), 1);
}

}  // namespace
