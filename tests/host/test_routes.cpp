// Every route of the gate, against the real server object on an ephemeral
// loopback port.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture_tree.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "upstream.hpp"

namespace {

using vt::testing::get;
using vt::testing::request_text;
using vt::testing::send_raw;

// GoogleTest makes a new fixture object for each test, so every test has a server of its own. The
// members are built in the order they are declared: `site` reads the settings of `server` and must
// stay below it.
class Routes : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::testing::fixture_tree()};
    std::string site = server.settings().site_base_address;

    // Sends one request with the server's own host name. `extra` is raw header text with its line
    // ends. A caller with a body also writes the blank line and the body into it, as in
    // "Content-Length: 2\r\n\r\nhi".
    vt::testing::Reply ask(std::string_view method, std::string_view target,
                           std::string_view extra = {}) {
        // A reply to HEAD may announce a length although no body follows, so the reader has to
        // know the method or it would wait for bytes that never come.
        return send_raw(server.port(), request_text(method, target, server.host(), extra),
                        method == "HEAD");
    }
};

TEST_F(Routes, PingAnswers204WithTheProgramsMarkOnlyForAnyMethod) {
    // BREW is not among the methods Beast knows by name; the ping has to answer it like the
    // others.
    for (const char* method : {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "BREW"}) {
        auto r = ask(method, "/ping", std::string_view(method) == "POST" ? "Content-Length: 2\r\n\r\nhi" : "");
        ASSERT_TRUE(r.ok) << method << ": " << r.error;
        EXPECT_EQ(r.status, 204u) << method;
        EXPECT_EQ(r.body, "") << method;
        // The one header: the mark that tells our copy from another program.
        EXPECT_EQ(std::distance(r.headers.begin(), r.headers.end()), 1) << method;
        EXPECT_EQ(r.header("X-Vantorel"), "Vantorel/" VT_PRODUCT_VERSION) << method;
    }
    // The ping outside the root only.
    auto inside = ask("GET", "/vantorel/ping");
    // The path must match exactly: inside the folder the ping is an unknown file, and with a slash
    // at the end it is redirected like any other outside path. A query does not matter.
    EXPECT_EQ(inside.status, 404u);
    EXPECT_EQ(inside.body, "404 page not found\n");
    EXPECT_EQ(ask("GET", "/ping?x=1").status, 204u);
    EXPECT_EQ(ask("GET", "/ping/").status, 302u);
}

TEST_F(Routes, IdentityStubForEveryMethodAndQuery) {
    const std::string answer = R"({"user":null,"admin":false,"csrf":""})";
    // Guards the literal "37" that the HEAD check further down compares with Content-Length.
    ASSERT_EQ(answer.size(), 37u);
    for (const char* target : {"/vantorel/api.php", "/vantorel/api.php?a=whoami&x=1"}) {
        auto r = ask("GET", target);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, answer);
    }
    // A same-origin POST with a body.
    std::string form = "a=rec&csrf=";
    // The Origin header is this server's own, so the POST gets through and receives the same
    // answer as a GET. With another origin the request below ends in 403 and never gets the
    // identity answer.
    auto post = ask("POST", "/vantorel/api.php",
                    "Origin: " + server.origin() + "\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                        "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(post.status, 200u);
    EXPECT_EQ(post.body, answer);
    // The same POST from any other site.
    auto foreign = ask("POST", "/vantorel/api.php", "Origin: http://evil.example\r\nContent-Length: 0\r\n");
    EXPECT_EQ(foreign.status, 403u);
    EXPECT_EQ(foreign.body, "not here\n");
    // HEAD: the headers of the answer only.
    auto head = ask("HEAD", "/vantorel/api.php");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("Content-Length"), "37");
    EXPECT_EQ(head.body, "");
}

TEST_F(Routes, MembersAreaAndAdminPage) {
    // The ending alone decides, at any depth: even "/members/.js", with nothing before the dot,
    // gets an empty script.
    for (const char* script : {"/members/gate.js", "/members/a/b/c.js", "/members/.js"}) {
        auto r = ask("GET", script);
        EXPECT_EQ(r.status, 200u) << script;
        EXPECT_EQ(r.header("Content-Type"), "text/javascript") << script;
        EXPECT_EQ(r.body, "") << script;
        EXPECT_EQ(r.header("Content-Length"), "0") << script;
    }
    struct Case {
        const char* target;
        // A string of its own and not a pointer, because the expected address is put together from
        // `site` at run time and a pointer into that temporary would dangle.
        std::string location;
    };
    // The ending is looked for in the path only, so "?x=.js" does not turn the admin page into a
    // script, and "gate.js.php" counts as a page. "/members" and "/members.js" lie outside
    // "/members/" and go to the folder instead of the site.
    const Case cases[] = {
        {"/members/forum.php", site + "/members/forum.php"},
        {"/members/forum.php?topic=3", site + "/members/forum.php"},  // the query is dropped
        {"/members/", site + "/members/"},
        {"/vantorel/admin.php", site + "/vantorel/admin.php"},
        {"/vantorel/admin.php?x=.js", site + "/vantorel/admin.php"},
        {"/members/gate.js.php", site + "/members/gate.js.php"},
        {"/members", "/vantorel/"},
        {"/members.js", "/vantorel/"},
    };
    for (const auto& c : cases) {
        auto r = ask("GET", c.target);
        EXPECT_EQ(r.status, 302u) << c.target;
        EXPECT_EQ(r.header("Location"), c.location) << c.target;
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8") << c.target;
        EXPECT_EQ(r.body, "<a href=\"" + c.location + "\">Found</a>.\n") << c.target;
    }
}

TEST_F(Routes, SiteHomeAndEverythingOutsideTheFolder) {
    struct Case {
        const char* target;
        std::string location;
    };
    // Only "/" and "/index.html" lead to the site's home page, with or without a query. Everything
    // else goes to the folder: the match is case-sensitive ("/Vantorel/"), a shared beginning is
    // not enough ("/vantorelx/"), and the encoded dots give a redirect, not a file.
    const Case cases[] = {
        {"/", site + "/"},
        {"/index.html", site + "/"},
        {"/?x=1", site + "/"},
        {"/favicon.ico", "/vantorel/"},
        {"/vantorel", "/vantorel/"},
        {"/Vantorel/", "/vantorel/"},
        {"/vantorelx/", "/vantorel/"},
        {"/js/core.js", "/vantorel/"},
        {"/proxy.php", "/vantorel/"},
        {"/%2e%2e/etc/passwd", "/vantorel/"},
    };
    for (const auto& c : cases) {
        auto r = ask("GET", c.target);
        EXPECT_EQ(r.status, 302u) << c.target;
        EXPECT_EQ(r.header("Location"), c.location) << c.target;
        EXPECT_FALSE(r.has("Cache-Control")) << c.target;
    }
    // HEAD and POST redirect too; only GET carries the body.
    auto head = ask("HEAD", "/favicon.ico");
    EXPECT_EQ(head.status, 302u);
    EXPECT_EQ(head.header("Content-Type"), "text/html; charset=utf-8");
    auto post = ask("POST", "/favicon.ico", "Content-Length: 0\r\n");
    EXPECT_EQ(post.status, 302u);
    EXPECT_FALSE(post.has("Content-Type"));
    EXPECT_EQ(post.body, "");
}

TEST_F(Routes, TheFolderServesTheHomePage) {
    auto r = ask("GET", "/vantorel/");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, vt::testing::fixture_file("index.html"));
    EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
    // "no-cache" still lets a browser store the page, but it has to ask the server again before
    // using its copy.
    EXPECT_EQ(r.header("Cache-Control"), "no-cache");
}

TEST_F(Routes, UpstreamRoutesWithoutUpstreamAreAbsent) {
    // The fixture starts its server without an upstream, so the path itself is answered as
    // missing. With an upstream that cannot be reached, the same request gives 502 in the test
    // below.
    EXPECT_EQ(ask("GET", "/vantorel/proxy.php?k=kp").status, 404u);
    EXPECT_EQ(ask("GET", "/vantorel/bells.php").status, 404u);
}

// Routes 2 and 3 reach their handlers; their behaviour is tested with them.
TEST(UpstreamRoutes, ProxyAndBellsAreDispatched) {
    // The process id keeps test runs at the same time out of each other's folder, and the removal
    // clears what an earlier run with the same id left behind.
    auto folder = std::filesystem::temp_directory_path() / ("vt-routes-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    vt::Settings settings = vt::Settings::defaults();
    settings.data_folder = folder.string();
    // Nothing listens on port 9 of loopback: every fetch fails at once.
    settings.site_base_address = "http://127.0.0.1:9";
    settings.upstream = vt::UpstreamBases::all("http://127.0.0.1:9");
    // An upper limit in case the connection is not refused at once, so that the test cannot hang.
    settings.fetch_timeout_seconds = 5;
    // Declared before the server, which is given a pointer to it. Locals are destroyed in reverse
    // order, so the server is gone before the upstream it uses.
    vt::Upstream upstream(settings);
    vt::testing::TestServer server(vt::testing::fixture_tree(), &upstream, settings);

    // An unknown key is turned down before any fetch: 400 and not the 502 that a failed fetch
    // gives for "kp" below.
    auto refused = get(server.port(), "/vantorel/proxy.php?k=nope", server.host());
    EXPECT_EQ(refused.status, 400u);
    auto unreachable = get(server.port(), "/vantorel/proxy.php?k=kp", server.host());
    EXPECT_EQ(unreachable.status, 502u);
    auto bells = get(server.port(), "/vantorel/bells.php?x=1", server.host());
    EXPECT_EQ(bells.status, 404u);
    // The status is 404 without an upstream too, so it is this JSON body that shows the bells
    // handler was reached.
    EXPECT_EQ(bells.body, "{\"error\":\"not available\"}\n");
    // Both endpoints go through the gate like every other path.
    EXPECT_EQ(get(server.port(), "/vantorel/proxy.php?k=kp", "localhost").status, 403u);
    std::filesystem::remove_all(folder);
}

}  // namespace
