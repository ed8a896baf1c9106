// Site mode: the command line that turns it on, the Host and Origin rules of
// the site's own server behind a reverse proxy, its home address, and its bell
// inventory (the operator's file, never a download).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bells.hpp"
#include "command_line.hpp"
#include "deadline.hpp"
#include "fixture_tree.hpp"
#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "test_server.hpp"
#include "upstream.hpp"

namespace {

namespace fs = std::filesystem;
using vt::testing::send_raw;

TEST(SiteCommandLine, WhatIsUnderstoodAndWhatIsSaid) {
    // The last three members have defaults, so a refused case lists only its arguments and a part
    // of the message.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> problem;  // a part of the message; none: understood
        std::string address = "";
        std::uint16_t port = 0;
        std::vector<std::string> hosts = {};
    };
    const std::vector<std::string> site = {"--site", "--listen", "127.0.0.1:8080", "--public-host", "a.example"};
    // Both ends of the port range are covered: 1 and 65535 are taken, 0 and 65536 refused. An IPv6
    // address needs its brackets because in ::1:80 the last colon could belong to the address as
    // well as to the port.
    const Case cases[] = {
        {"one public host", site, std::nullopt, "127.0.0.1", 8080, {"a.example"}},
        {"two public hosts, in their order",
         {"--public-host", "b.example:8443", "--site", "--listen", "0.0.0.0:1", "--public-host", "a.example"},
         std::nullopt, "0.0.0.0", 1, {"b.example:8443", "a.example"}},
        {"an IPv6 address", {"--site", "--listen", "[::1]:65535", "--public-host", "a.example"}, std::nullopt,
         "::1", 65535, {"a.example"}},
        {"no --site", {"--listen", "127.0.0.1:8080", "--public-host", "a.example"}, "go with --site"},
        {"no --listen", {"--site", "--public-host", "a.example"}, "needs --listen"},
        {"no --public-host", {"--site", "--listen", "127.0.0.1:8080"}, "at least one --public-host"},
        {"--listen twice", {"--site", "--listen", "127.0.0.1:1", "--listen", "127.0.0.1:2", "--public-host", "a"},
         "twice"},
        {"a value missing at the end", {"--site", "--listen"}, "needs a value"},
        {"an unknown argument", {"--site", "--verbose"}, "unknown argument: --verbose"},
        {"port 0", {"--site", "--listen", "127.0.0.1:0", "--public-host", "a"}, "ADDRESS:PORT"},
        {"port too large", {"--site", "--listen", "127.0.0.1:65536", "--public-host", "a"}, "ADDRESS:PORT"},
        {"no port", {"--site", "--listen", "127.0.0.1", "--public-host", "a"}, "ADDRESS:PORT"},
        {"a name, not an address", {"--site", "--listen", "localhost:80", "--public-host", "a"}, "ADDRESS:PORT"},
        {"IPv6 without brackets", {"--site", "--listen", "::1:80", "--public-host", "a"}, "ADDRESS:PORT"},
        {"a sign in the port", {"--site", "--listen", "127.0.0.1:+80", "--public-host", "a"}, "ADDRESS:PORT"},
        {"an empty public host", {"--site", "--listen", "127.0.0.1:80", "--public-host", ""}, "host name"},
        {"a public host with a slash", {"--site", "--listen", "127.0.0.1:80", "--public-host", "a/b"}, "host name"},
        {"a public host with a space", {"--site", "--listen", "127.0.0.1:80", "--public-host", "a b"}, "host name"},
    };
    for (const auto& c : cases) {
        vt::Settings s;
        // Kept to compare with after a refusal, so the test does not repeat what the default
        // address and port are.
        const vt::Settings before = s;
        auto problem = vt::apply_command_line(c.args, s);
        if (c.problem) {
            ASSERT_TRUE(problem) << c.name;
            EXPECT_NE(problem->find(*c.problem), std::string::npos) << c.name << ": " << *problem;
            EXPECT_NE(problem->find("usage: vantorel"), std::string::npos) << c.name;
            // A refusal must leave the settings untouched, even when valid arguments came first.
            // For --site --listen with no value, --site has already been read when the problem
            // shows, yet site must stay false.
            EXPECT_FALSE(s.site) << c.name;
            EXPECT_EQ(s.listen_address, before.listen_address) << c.name;
            EXPECT_EQ(s.listen_port, before.listen_port) << c.name;
            EXPECT_TRUE(s.public_hosts.empty()) << c.name;
        } else {
            // The message is evaluated only when the assertion fails, which is when problem holds
            // a value, so the dereference is never reached on an empty optional.
            ASSERT_FALSE(problem) << c.name << ": " << *problem;
            EXPECT_TRUE(s.site) << c.name;
            EXPECT_EQ(s.listen_address, c.address) << c.name;
            EXPECT_EQ(s.listen_port, c.port) << c.name;
            // Compares the lists in order, so the public hosts must be kept as they were given and
            // not sorted.
            EXPECT_EQ(s.public_hosts, c.hosts) << c.name;
        }
    }
}

TEST(SiteCommandLine, NoArgumentsIsTheDesktopProgramAsCompiled) {
    vt::Settings s = vt::Settings::defaults();
    // An empty result means the arguments were understood, so false is the success here.
    EXPECT_FALSE(vt::apply_command_line({}, s));
    EXPECT_FALSE(s.site);
    EXPECT_EQ(s.listen_address, "127.0.0.1");
    EXPECT_EQ(s.accepted_host(), vt::Settings::defaults().accepted_host());
    EXPECT_TRUE(s.public_hosts.empty());
}

// Gives two public hosts so that tests can tell a rule about the list as a whole from a rule about
// the host a request names.
vt::Settings site_settings() {
    vt::Settings s;
    s.site = true;
    s.public_hosts = {"vantorel.example", "www.vantorel.example"};
    return s;
}

class SiteGate : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::testing::fixture_tree(), nullptr, site_settings()};
    // Must come after server, since its initialiser asks the running server for its port.
    const std::string P = std::to_string(server.port());
    const std::string api = "/vantorel/api.php";

    // Takes a head without its last line ending and adds the blank line that closes it. It uses
    // EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    unsigned status_of(const std::string& head) {
        auto r = send_raw(server.port(), head + "\r\n\r\n");
        EXPECT_TRUE(r.ok) << r.error;
        return r.status;
    }
};

TEST_F(SiteGate, OnlyThePublicHostsAreAnswered) {
    const std::string get = "GET " + api + " HTTP/1.1\r\n";
    struct Case {
        std::string name, head;
        unsigned status;
    };
    // The host is compared whole and byte for byte, so an added port, another case or a subdomain
    // is refused. An absolute target names the host by itself, which is why "Host: x" does no harm
    // there. The missing case cuts the line ending off get, so that the blank line follows the
    // request line directly. Two Host headers are a malformed request, hence 400 and not 403, even
    // though both name a public host.
    const Case cases[] = {
        {"the first public host", get + "Host: vantorel.example", 200},
        {"the second public host", get + "Host: www.vantorel.example", 200},
        {"absolute target naming a public host", "GET http://vantorel.example" + api + " HTTP/1.1\r\nHost: x", 200},
        {"a foreign host", get + "Host: evil.example", 403},
        {"a public host with a port it was not given", get + "Host: vantorel.example:443", 403},
        {"a public host in other case (byte for byte)", get + "Host: Vantorel.Example", 403},
        {"a subdomain of a public host", get + "Host: a.vantorel.example", 403},
        {"the listening address itself", get + "Host: 127.0.0.1:" + P, 403},
        {"localhost (no page naming the desktop address)", get + "Host: localhost:" + P, 403},
        {"empty", get + "Host: ", 403},
        {"missing", get.substr(0, get.size() - 2), 403},
        {"two Host headers", get + "Host: vantorel.example\r\nHost: vantorel.example", 400},
    };
    for (const auto& c : cases) {
        auto r = send_raw(server.port(), c.head + "\r\n\r\n");
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.name;
        // The body shows that the request got through the gate to the API, which answers for a
        // visitor who is not signed in.
        if (c.status == 200) {
            EXPECT_EQ(r.body, R"({"user":null,"admin":false,"csrf":""})") << c.name;
        }
        if (c.status == 403) {
            EXPECT_EQ(r.body, "not here\n") << c.name;
            EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << c.name;
        }
    }
}

TEST_F(SiteGate, OriginIsTheForwardedSchemeAndTheHost) {
    const std::string get = "GET " + api + " HTTP/1.1\r\nHost: vantorel.example";
    struct Case {
        std::string name, lines;  // each line with a leading CRLF
        unsigned status;
    };
    const Case cases[] = {
        {"no Origin", "", 200},
        {"no Origin, any scheme said", "\r\nX-Forwarded-Proto: gopher", 200},
        {"https page behind TLS", "\r\nX-Forwarded-Proto: https\r\nOrigin: https://vantorel.example", 200},
        {"plain page, the scheme said", "\r\nX-Forwarded-Proto: http\r\nOrigin: http://vantorel.example", 200},
        {"plain page, no scheme said", "\r\nOrigin: http://vantorel.example", 200},
        {"https page, no scheme said", "\r\nOrigin: https://vantorel.example", 403},
        {"plain page behind TLS", "\r\nX-Forwarded-Proto: https\r\nOrigin: http://vantorel.example", 403},
        {"the other public host's page", "\r\nX-Forwarded-Proto: https\r\nOrigin: https://www.vantorel.example", 403},
        {"a foreign page", "\r\nX-Forwarded-Proto: https\r\nOrigin: https://evil.example", 403},
        {"an unknown scheme", "\r\nX-Forwarded-Proto: ftp\r\nOrigin: ftp://vantorel.example", 403},
        {"a list of schemes", "\r\nX-Forwarded-Proto: https, http\r\nOrigin: https://vantorel.example", 403},
        {"two scheme headers",
         "\r\nX-Forwarded-Proto: https\r\nX-Forwarded-Proto: https\r\nOrigin: https://vantorel.example", 403},
        {"the desktop origin", "\r\nOrigin: http://127.0.0.1:" + P, 403},
    };
    for (const auto& c : cases) EXPECT_EQ(status_of(get + c.lines), c.status) << c.name;
}

TEST_F(SiteGate, TheHomeAddressLeadsToThePagesOfThisSite) {
    for (const std::string path : {"/", "/index.html"}) {
        auto r = send_raw(server.port(), "GET " + path + " HTTP/1.1\r\nHost: vantorel.example\r\n\r\n");
        ASSERT_TRUE(r.ok) << path;
        EXPECT_EQ(r.status, 302u) << path;
        // The location is a path without scheme or host, so the browser stays on the public
        // address it used; the server's own address and port never show.
        EXPECT_EQ(r.header("Location"), "/vantorel/") << path;
    }
    // The pages themselves, as on the desktop.
    auto page = send_raw(server.port(), "GET /vantorel/style.css HTTP/1.1\r\nHost: www.vantorel.example\r\n\r\n");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.body, vt::testing::fixture_file("style.css"));
}

TEST(SiteGateChecks, ForwardedOrigin) {
    struct Case {
        std::string proto, host, origin;
    };
    // The scheme is matched byte for byte: capitals or a trailing space give no origin at all, and
    // a request that carries an Origin then cannot match. The host is copied as it stands, port
    // included.
    const Case cases[] = {
        {"https", "a.example", "https://a.example"},
        {"http", "a.example:8080", "http://a.example:8080"},
        {"", "a.example", "http://a.example"},
        {"HTTPS", "a.example", ""},
        {"https ", "a.example", ""},
        {"wss", "a.example", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::forwarded_origin(c.proto, c.host), c.origin) << '"' << c.proto << '"';
}

// The site is the inventory's source: it serves the operator's file and never downloads.
class SiteBells : public ::testing::Test {
protected:
    // Builds the upstream last, once the settings are complete, because the data folder is known
    // only after the temporary folder exists. That is also why up is a pointer and not a plain
    // member.
    void SetUp() override {
        ASSERT_TRUE(fixture.running());
        settings.site = true;
        settings.public_hosts = {"vantorel.example"};
        // A download, if one were tried, would go to the fixture and show in its count, which both
        // tests expect to stay 0.
        settings.site_base_address = fixture.base();
        // Names a folder that does not exist yet, so the first test runs with neither file nor
        // folder.
        settings.data_folder = dir.path() + "/Vantorel";
        up = std::make_unique<vt::Upstream>(settings, vt::make_fetcher(settings), vt::Clocks{});
    }
    vt::Response ask() {
        vt::Request req{vt::http::verb::get, "/vantorel/bells.php", 11};
        vt::Response res;
        vt::bells(req, res, *up);
        return res;
    }

    vt::testing::Deadline deadline;
    vt::testing::FixtureUpstream fixture;
    vt::testing::TempDir dir;
    vt::Settings settings;
    // Declared last and so destroyed first, while the fixture and the temporary folder are still
    // there.
    std::unique_ptr<vt::Upstream> up;
};

TEST_F(SiteBells, WithoutTheOperatorsFileItSaysNotBuiltYet) {
    vt::Response res = ask();
    EXPECT_EQ(res.result_int(), 404);
    EXPECT_EQ(res.body(), "bell tower inventory not built yet\n");
    // The 404 alone could also follow a failed download; the count shows that none was tried.
    EXPECT_EQ(fixture.count("/vantorel/bells.php"), 0);
}

TEST_F(SiteBells, TheOperatorsFileIsServedAsItLiesHoweverOld) {
    const std::string inventory = R"({"status":["standing"],"t":[[1,2,"x",0,0,0,0,0,0,0,0,0]]})";
    fs::create_directories(settings.data_folder);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its time is set back; a later write would make it new again. Binary mode keeps the
    // bytes as they are for the comparison below.
    std::ofstream(settings.data_folder + "/bells.json", std::ios::binary) << inventory;
    // Older than the desktop's refresh age: still no download.
    fs::last_write_time(settings.data_folder + "/bells.json", fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    vt::Response res = ask();
    EXPECT_EQ(res.result_int(), 200);
    // The whole file comes back byte for byte, so the inventory is neither parsed and written
    // again nor trimmed on its way out.
    EXPECT_EQ(res.body(), inventory);
    EXPECT_EQ(res[vt::http::field::content_type], "application/json");
    EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(fixture.count("/vantorel/bells.php"), 0);
}

}  // namespace
