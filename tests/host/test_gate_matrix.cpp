// The gate over the wire: Host variants, Origin variants and Sec-Fetch-Site
// variants, and which of them touch the last-seen clock or the upstream.
#include <gtest/gtest.h>

#include "fixture_tree.hpp"
#include "fixture_upstream.hpp"
#include "gate.hpp"
#include "held_fetcher.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "upstream.hpp"

namespace {

using vt::testing::send_raw;

// wrong_address: refused, with the page that names the right address.
enum Expect { accepted, refused, wrong_address, bad };

// One row of the Host table. The blank line is left to run(), so a row can omit Host, repeat it or
// fold it and still reach the server as a complete head.
struct HostCase {
    std::string name;
    std::string head;  // request line and header lines, without the blank line
    Expect expect;
};

// The server has to be declared first: the strings below are read from it while the fixture is
// built, and members are initialised in declaration order. Each test gets a new fixture, so the
// server and the tick start over and no test sees the clock of another.
class GateMatrix : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::testing::fixture_tree()};
    const std::string H = server.host();
    const std::string O = server.origin();
    const std::string P = std::to_string(server.port());
    const std::string api = "/vantorel/api.php";
    // Goes up by one before each request, so every request has a time of its own and an equal
    // last-seen value can only come from that request.
    std::int64_t tick = 5000;

    // Send one head; check the status and whether the clock moved.
    void run(const std::string& name, const std::string& head, Expect expect, bool clock_moves) {
        // The new time is set before the old last-seen value is read, and the two always differ.
        // In the Host table the eight accepted rows run at 5001 to 5008; the ninth, "no port",
        // runs at 5009 and must leave 5008 behind.
        server.set_now(++tick);
        std::int64_t before = server.last_seen();
        // The first CRLF ends the last header line and the second is the blank line, so a head
        // must not bring its own line end.
        auto r = send_raw(server.port(), head + "\r\n\r\n");
        // A failed ASSERT leaves only this helper, not the test, so the loop in the caller goes on
        // with its next row.
        ASSERT_TRUE(r.ok) << name << ": " << r.error;
        // Both refused and wrong_address are a 403; only the body tells them apart, which is why
        // each has its own check below.
        unsigned want = expect == accepted ? 200 : expect == bad ? 400 : 403;
        EXPECT_EQ(r.status, want) << name;
        if (expect == refused) {
            EXPECT_EQ(r.body, "not here\n") << name;
        }
        // The page must name the address with the port this server really got, so the expected
        // link is put together from the server's own host.
        if (expect == wrong_address) {
            EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8") << name;
            EXPECT_NE(r.body.find("http://" + H + "/vantorel/"), std::string::npos) << name;
        }
        // When the clock should stay, the value must be the one read before the request, not
        // merely something other than the tick.
        EXPECT_EQ(server.last_seen(), clock_moves ? tick : before)
            << name << (clock_moves ? ": clock not touched" : ": clock touched");
    }
};

// Which Host lets a request in. The value is compared as written, apart from white space around it
// and the case of the field name, so another spelling of the same loopback address is refused as
// well.
TEST_F(GateMatrix, HostVariants) {
    // Ends in CRLF, so a row adds its header line directly. The "missing" row cuts those two
    // characters off again, or the head would end one line too early.
    const std::string get = "GET " + api + " HTTP/1.1\r\n";
    const std::string port_plus = std::to_string(server.port() + 1);
    const HostCase cases[] = {
        {"exact", get + "Host: " + H, accepted},
        {"exact, lower-case name", "GET " + api + " HTTP/1.1\r\nhost: " + H, accepted},
        {"exact, upper-case name", "GET " + api + " HTTP/1.1\r\nHOST: " + H, accepted},
        {"exact, no space (white space is not part of a value)", get + "Host:" + H, accepted},
        {"exact, trailing white space", get + "Host: " + H + "  ", accepted},
        {"absolute target naming us, foreign Host", "GET http://" + H + api + " HTTP/1.1\r\nHost: evil.example", accepted},
        {"absolute target naming us", "GET http://" + H + api + " HTTP/1.1\r\nHost: " + H, accepted},
        {"absolute target naming us, no Host", "GET http://" + H + api + " HTTP/1.1", accepted},
        {"no port", get + "Host: 127.0.0.1", refused},
        {"empty port", get + "Host: 127.0.0.1:", refused},
        {"localhost", get + "Host: localhost:" + P, wrong_address},
        {"LOCALHOST", get + "Host: LOCALHOST:" + P, wrong_address},
        {"localhost with the trailing dot", get + "Host: localhost.:" + P, wrong_address},
        {"localhost on the next port", get + "Host: localhost:" + port_plus, refused},
        {"localhost with a leading zero in the port", get + "Host: localhost:0" + P, refused},
        {"a name ending in localhost", get + "Host: evil-localhost:" + P, refused},
        {"a subdomain of localhost", get + "Host: a.localhost:" + P, refused},
        {"localhost without port", get + "Host: localhost", refused},
        {"trailing dot on the address", get + "Host: 127.0.0.1.:" + P, refused},
        {"trailing dot after the port", get + "Host: " + H + ".", refused},
        {"127.1", get + "Host: 127.1:" + P, refused},
        {"0.0.0.0", get + "Host: 0.0.0.0:" + P, refused},
        {"[::1]", get + "Host: [::1]:" + P, refused},
        {"127.0.0.2", get + "Host: 127.0.0.2:" + P, refused},
        {"decimal address", get + "Host: 2130706433:" + P, refused},
        {"hex address", get + "Host: 0x7f000001:" + P, refused},
        {"leading zero in the port", get + "Host: 127.0.0.1:0" + P, refused},
        {"plus sign in the port", get + "Host: 127.0.0.1:+" + P, refused},
        {"next port", get + "Host: 127.0.0.1:" + port_plus, refused},
        {"the product's port instead of this one", get + "Host: 127.0.0.1:47813", refused},
        {"port twice", get + "Host: " + H + ":" + P, refused},
        {"empty", get + "Host: ", refused},
        {"missing", get.substr(0, get.size() - 2), refused},
        {"HTTP/1.0 without Host", "GET " + api + " HTTP/1.0", refused},
        {"userinfo in Host", get + "Host: x@" + H, refused},
        {"our address as userinfo", get + "Host: " + H + "@evil.example", refused},
        {"scheme in Host", get + "Host: http://" + H, refused},
        {"path in Host", get + "Host: " + H + "/", refused},
        {"space inside", get + "Host: 127.0.0.1 :" + P, refused},
        {"percent-encoded", get + "Host: %31%32%37.0.0.1:" + P, refused},
        {"absolute target naming another host", "GET http://evil.example" + api + " HTTP/1.1\r\nHost: " + H, refused},
        {"absolute target with userinfo", "GET http://x@" + H + api + " HTTP/1.1\r\nHost: " + H, refused},
        {"absolute target, localhost", "GET http://localhost:" + P + api + " HTTP/1.1\r\nHost: " + H, wrong_address},
        {"duplicate Host, both ours", get + "Host: " + H + "\r\nHost: " + H, bad},
        {"duplicate Host, ours first", get + "Host: " + H + "\r\nHost: evil.example", bad},
        {"duplicate Host, ours second", get + "Host: evil.example\r\nHost: " + H, bad},
        {"duplicate Host, other case", get + "Host: " + H + "\r\nhOsT: " + H, bad},
        {"folded Host value", get + "Host:\r\n " + H, bad},
        {"folded line after Host", get + "Host: " + H + "\r\n evil.example", bad},
        {"bare LF inside the Host line", get + "Host: " + H + "\nX: y", bad},
        {"NUL in Host", get + "Host: " + H + std::string(1, '\0'), bad},
    };
    // Only an accepted Host may move the clock; the 400 rows must leave it alone just as the 403
    // rows do.
    for (const auto& c : cases) run(c.name, c.head, c.expect, c.expect == accepted);
}

// Host is right in every row, so the Origin lines alone decide. An absent or empty Origin passes;
// any other has to equal the server's origin character for character, so even a trailing slash or
// an upper-case scheme is refused.
TEST_F(GateMatrix, OriginVariants) {
    // Has no CRLF at its end, unlike the string of the same name in the Host test: the "none" row
    // adds nothing, and run() then closes the Host line.
    const std::string get = "GET " + api + " HTTP/1.1\r\nHost: " + H;
    struct OriginCase {
        std::string name;
        std::string lines;  // Origin lines, each with a leading CRLF
        Expect expect;
    };
    const std::string port_plus = std::to_string(server.port() + 1);
    // Two Origin lines are a 403, not the 400 that two Host lines get, and it makes no difference
    // that both are ours.
    const OriginCase cases[] = {
        {"none", "", accepted},
        {"exact", "\r\nOrigin: " + O, accepted},
        {"empty", "\r\nOrigin: ", accepted},
        {"duplicate, ours first", "\r\nOrigin: " + O + "\r\nOrigin: http://evil.example", refused},
        {"duplicate, both ours", "\r\nOrigin: " + O + "\r\nOrigin: " + O, refused},
        {"duplicate, foreign first", "\r\nOrigin: http://evil.example\r\nOrigin: " + O, refused},
        {"null", "\r\nOrigin: null", refused},
        {"trailing slash", "\r\nOrigin: " + O + "/", refused},
        {"with a path", "\r\nOrigin: " + O + "/vantorel/", refused},
        {"https", "\r\nOrigin: https://" + H, refused},
        {"upper-case scheme", "\r\nOrigin: HTTP://" + H, refused},
        {"our address as a subdomain", "\r\nOrigin: " + O + ".evil.example", refused},
        {"localhost", "\r\nOrigin: http://localhost:" + P, refused},
        {"no port", "\r\nOrigin: http://127.0.0.1", refused},
        {"next port", "\r\nOrigin: http://127.0.0.1:" + port_plus, refused},
        {"leading zero in the port", "\r\nOrigin: http://127.0.0.1:0" + P, refused},
        {"[::1]", "\r\nOrigin: http://[::1]:" + P, refused},
        {"userinfo", "\r\nOrigin: http://x@" + H, refused},
        {"a list in one value", "\r\nOrigin: " + O + ", http://evil.example", refused},
        {"another site", "\r\nOrigin: http://evil.example", refused},
        {"file", "\r\nOrigin: file://", refused},
        {"no scheme", "\r\nOrigin: " + H, refused},
    };
    // A refused Origin still counts as activity: the clock moves in every case.
    for (const auto& c : cases) run(c.name, get + c.lines, c.expect, true);
}

// The Host check comes before routing: a path without a file and /ping get the same 403 page as
// the API, where an accepted Host would get other answers.
TEST_F(GateMatrix, RefusedHostDoesNotTouchTheClockOnAnyRoute) {
    for (const char* target : {"/ping", "/vantorel/", "/vantorel/api.php", "/favicon.ico", "/vantorel/nope"}) {
        run(std::string("localhost on ") + target,
            std::string("GET ") + target + " HTTP/1.1\r\nHost: localhost:" + P, wrong_address, false);
    }
    // Accepted Host: redirects, 404s and refused origins all keep the host alive.
    for (const char* target : {"/favicon.ico", "/vantorel/nope", "/ping"}) {
        // Sent without run(), which expects a 200 for an accepted Host; these targets answer
        // otherwise, and only the clock matters here.
        server.set_now(++tick);
        send_raw(server.port(), std::string("GET ") + target + " HTTP/1.1\r\nHost: " + H + "\r\n\r\n");
        EXPECT_EQ(server.last_seen(), tick) << target;
    }
}

// Sec-Fetch-Site on the endpoints: pages of other sites (an image or script
// tag sends no Origin) are refused before anything is fetched or stored;
// our own pages, what the user typed and tools without the header pass.
// Other paths never look at the header.
class GateFetchSite : public ::testing::Test {
protected:
    // The body runs once all members exist, the server included, but before a test sends its first
    // request, so no request meets the fetcher in its initial state.
    GateFetchSite() {
        fetcher->open();
        fetcher->pad_to(200);  // large enough to be kept as the bell file
    }

    // The order of these members matters: each is built from those above it, and they are
    // destroyed in reverse, so the server goes before the upstream it points to.
    vt::testing::TempDir dir;
    vt::Settings settings = [this] {
        vt::Settings s = vt::Settings::defaults();
        s.data_folder = dir.path();
        return s;
    }();
    // Owned by the upstream through the unique_ptr made on the next line. This pointer only
    // watches the calls; it must not be deleted here.
    vt::testing::HeldFetcher* fetcher = new vt::testing::HeldFetcher();
    vt::Upstream upstream{settings, std::unique_ptr<vt::Fetcher>(fetcher), vt::Clocks{}};
    vt::testing::TestServer server{vt::testing::fixture_tree(), &upstream, settings};
};

// Every row is tried on all three endpoints. A refusal must leave no trace in the fetcher or the
// cache, yet it still moves the clock, because the Host was right.
TEST_F(GateFetchSite, PagesOfOtherSitesCannotDriveTheEndpoints) {
    struct Case {
        std::string name;
        std::string lines;  // header lines, each followed by CRLF
        bool refused;
    };
    // Our own Origin does not outweigh a cross-site header, and of two headers one bad value is
    // enough to refuse.
    const Case cases[] = {
        {"no header", "", false},
        {"same-origin", "Sec-Fetch-Site: same-origin\r\n", false},
        {"none (typed, or opened by the program)", "Sec-Fetch-Site: none\r\n", false},
        {"same-origin with our Origin", "Sec-Fetch-Site: same-origin\r\nOrigin: " + server.origin() + "\r\n", false},
        {"cross-site", "Sec-Fetch-Site: cross-site\r\n", true},
        {"same-site (another port of this address)", "Sec-Fetch-Site: same-site\r\n", true},
        {"cross-site with image metadata", "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\n"
                                           "Sec-Fetch-Dest: image\r\n", true},
        {"cross-site with our Origin", "Sec-Fetch-Site: cross-site\r\nOrigin: " + server.origin() + "\r\n", true},
        {"two headers, the second cross-site", "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Site: cross-site\r\n", true},
        {"lower-case name", "sec-fetch-site: same-site\r\n", true},
    };
    std::int64_t tick = 7000;
    // Raised before use, so the ten rows ask for -79 to -70 and stay within the latitudes the
    // proxy accepts.
    int lat = -80;
    for (const auto& c : cases) {
        // A proxy address of its own for each case, so a key it minted would show.
        const std::string lat_text = std::to_string(++lat);
        // The proxy rounds coordinates to whole degrees before it builds the address. A whole
        // latitude comes through unchanged, so the cache key can be spelled from the same text.
        const std::string address = settings.upstream.of("adsb") + "/v2/lat/" + lat_text + "/lon/0/dist/250";
        for (const std::string& target : {"/vantorel/proxy.php?k=adsb&lat=" + lat_text + "&lon=0",
                                         std::string("/vantorel/bells.php"), std::string("/vantorel/api.php")}) {
            SCOPED_TRACE(c.name + " on " + target);
            // Counted anew for each request, since the accepted rows before it may have fetched.
            int calls = fetcher->calls();
            server.set_now(++tick);
            auto r = vt::testing::get(server.port(), target, server.host(), c.lines);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(server.last_seen(), tick);  // like a foreign Origin, it counts as activity
            // An accepted request may fetch and store, so the checks for no trace are only for
            // refusals.
            if (!c.refused) {
                EXPECT_EQ(r.status, 200u);
                continue;
            }
            EXPECT_EQ(r.status, 403u);
            EXPECT_EQ(r.body, "not here\n");
            EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
            EXPECT_EQ(r.header("Content-Security-Policy"), "sandbox; default-src 'none'");
            EXPECT_EQ(fetcher->calls(), calls) << "no upstream fetch";
            EXPECT_EQ(upstream.cache.find(address), nullptr) << "no cache key";
        }
    }
}

// The same cross-site value that the endpoints refuse gets the usual answer here, both for /ping
// and for files of the tree.
TEST_F(GateFetchSite, OtherPathsIgnoreTheHeader) {
    const std::string cross = "Sec-Fetch-Site: cross-site\r\n";
    EXPECT_EQ(vt::testing::get(server.port(), "/ping", server.host(), cross).status, 204u);
    EXPECT_EQ(vt::testing::get(server.port(), "/vantorel/style.css", server.host(), cross).status, 200u);
    EXPECT_EQ(vt::testing::get(server.port(), "/members/gate.js", server.host(), cross).status, 200u);
}

// The waiting entry of the gate (decide and finish on one thread) refuses the same.
TEST_F(GateFetchSite, TheWaitingEntryRefusesTheSame) {
    vt::LastSeenClock clock([] { return std::int64_t{1}; });
    // A second gate over the same settings and upstream, called directly. The server gets no
    // request in this test, so a call count of zero speaks for this gate alone.
    vt::Gate gate(settings, clock, vt::testing::fixture_tree(), &upstream);
    vt::Request req{vt::http::verb::get, "/vantorel/proxy.php?k=kp", 11};
    req.set(vt::http::field::host, settings.accepted_host());
    req.set("Sec-Fetch-Site", "same-site");
    vt::Response res;
    // The reply is complete when handle() returns, so it can be read without waiting for a
    // callback.
    gate.handle(req, res);
    EXPECT_EQ(res.result_int(), 403);
    EXPECT_EQ(fetcher->calls(), 0);
}

}  // namespace
