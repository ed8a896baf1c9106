// A page opened at http://localhost:<port>/...: 403 as before, as an inert
// HTML page that names the right address, whatever the path, method or
// Origin; the Host rule itself is the gate matrix's.
#include <gtest/gtest.h>

#include "fixture_tree.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "wrong_address.hpp"

namespace {

using vt::testing::request_text;
using vt::testing::send_raw;

// The port must match as text as well as in value: 47813 passes, while 047813, a missing port and
// a second ":47813" are refused. The name may differ in letter case and may end in one dot, but
// not two.
TEST(WrongAddress, TheLocalNameWithThePortOnly) {
    vt::Settings s = vt::Settings::defaults();
    s.listen_port = 47813;
    struct Case {
        std::string host;
        bool local_name;
    };
    // The loopback addresses are false here too, since only the name localhost counts, not where
    // it leads.
    const Case cases[] = {
        {"localhost:47813", true},   {"LocalHost:47813", true},   {"localhost.:47813", true},
        {"localhost:47814", false},  {"localhost", false},        {"localhost:", false},
        {"localhost:047813", false}, {"localhost..:47813", false}, {"a.localhost:47813", false},
        {"localhostx:47813", false}, {"127.0.0.1:47813", false},  {"[::1]:47813", false},
        {"evil.example:47813", false}, {"localhost:47813:47813", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::is_local_name_host(c.host, s), c.local_name) << '"' << c.host << '"';
}

TEST(WrongAddress, AnInertPageNamingTheRightAddressForEveryPathAndMethod) {
    vt::testing::TestServer server{vt::testing::fixture_tree()};
    const std::string local = "localhost:" + std::to_string(server.port());
    // Built from the running server's own host, because the page must give it in full both as the
    // link's target and as its text.
    const std::string right = "http://" + server.host() + "/vantorel/";
    std::string first_body;
    struct Case {
        std::string method, target, extra;
    };
    // The script tags, percent-encoded in a query and in a path, would show up in the body if the
    // page echoed the request, decoded or not.
    const Case cases[] = {
        {"GET", "/vantorel/", ""},
        {"GET", "/vantorel/globe.html?x=%3Cscript%3E", ""},
        {"GET", "/%3Cscript%3Ealert(1)%3C/script%3E", ""},
        {"GET", "/ping", "Origin: http://evil.example\r\n"},
        {"POST", "/vantorel/proxy.php?k=kp", "Content-Length: 0\r\n"},
    };
    for (const auto& c : cases) {
        auto r = send_raw(server.port(), request_text(c.method, c.target, local, c.extra));
        // Stops the test when no reply came, as the checks below would then compare empty fields.
        ASSERT_TRUE(r.ok) << c.target << ": " << r.error;
        EXPECT_EQ(r.status, 403u) << c.target;
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8") << c.target;
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff") << c.target;
        const std::string csp = r.header("Content-Security-Policy");
        EXPECT_NE(csp.find("sandbox"), std::string::npos) << csp;
        EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
        EXPECT_NE(r.body.find("<a href=\"" + right + "\">" + right + "</a>"), std::string::npos) << r.body;
        // Plain substrings, searched over the whole body, so even harmless text containing "src="
        // would fail.
        for (const char* active : {"<script", "<style", "style=", "src=", "<form", "<iframe", "<meta http-equiv"})
            EXPECT_EQ(r.body.find(active), std::string::npos) << active;
        // One page whatever was asked: nothing of the request comes back.
        if (first_body.empty()) first_body = r.body;
        // The first case sets the reference and matches itself; the comparison counts from the
        // second case on.
        EXPECT_EQ(r.body, first_body) << c.target;
    }
    // HEAD must announce the length that GET sends while carrying no body, so the length is
    // checked against the page kept from the loop.
    auto head = send_raw(server.port(), request_text("HEAD", "/vantorel/", local), true);
    ASSERT_TRUE(head.ok) << head.error;
    EXPECT_EQ(head.status, 403u);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("Content-Length"), std::to_string(first_body.size()));
}

}  // namespace
