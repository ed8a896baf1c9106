// Outgoing proxies from the environment under Wine: vantorel-wineproxy.exe
// (port 27835) has its sources on a name that does not resolve, so only a
// proxy (the fixture server, which also answers absolute-form requests)
// can reach them; vantorel-wine.exe (port 27833) reaches its sources on
// loopback directly, whatever proxy is set.
#include <gtest/gtest.h>

#include <thread>

#include "http_client.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
namespace fs = std::filesystem;

// Starts one program build four times, each time with a different set of proxy variables, and
// tells from the fixture's records which way the fetch went. A round clears the fixture, starts
// the program, waits until it serves, asks it for one source and then ends the Wine processes. A
// proxied fetch gives 200 and leaves a record at the fixture; a direct one fails on the name and
// gives 502 with a count of zero.
constexpr std::uint16_t port = 27835;
const std::string host = "127.0.0.1:27835";

TEST(WinHttpProxy, TakesTheProxyFromEitherCaseAndHonoursNoProxy) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    Fixture fixture(27834);
    ASSERT_TRUE(fixture.running());
    const std::string proxy = "http://127.0.0.1:27834";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool through_proxy;
    } cases[] = {
        {"upper", {{"HTTP_PROXY", proxy}}, true},
        {"lower", {{"http_proxy", proxy}}, true},
        {"no-proxy", {{"HTTP_PROXY", proxy}, {"NO_PROXY", "localhost,.invalid"}}, false},
        {"https-only", {{"HTTPS_PROXY", proxy}}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.control("/__ctl/reset");
        c.env["VT_NOOPEN"] = "1";
        // A data folder of its own: no earlier case's recording answers for the source.
        c.env["LocalAppData"] = vt::wine::windows_path(wine.root / "proxy" / c.name);
        Program program(wine.exe("vantorel-wineproxy.exe"), c.env, wine.root / (std::string("proxy-") + c.name + ".log"));
        ASSERT_TRUE(vt::wine::wait_serving(port));
        auto r = vt::testing::get(port, "/vantorel/proxy.php?k=kp", host);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string path = "/products/noaa-planetary-k-index.json";
        if (c.through_proxy) {
            EXPECT_EQ(r.status, 200u);
            EXPECT_NE(fixture.last_headers(path).find(R"("host":"upstream.invalid")"), std::string::npos)
                << fixture.last_headers(path);
            // Through the proxy, a redirect naming a local host is not followed.
            for (std::string to : {"http://localhost:9/x", "http://127.0.0.1:9/x", "http://[::1]:9/x"}) {
                fixture.control("/__ctl/mode?path=/json/ovation_aurora_latest.json&location=" + to);
                auto redirected = vt::testing::get(port, "/vantorel/proxy.php?k=ovation", host);
                EXPECT_EQ(redirected.status, 502u) << to;
                EXPECT_EQ(fixture.count("/x"), 0) << to;
            }
        } else {
            EXPECT_EQ(r.status, 502u);
            EXPECT_EQ(fixture.count(path), 0);
        }
        wine.end_all();
    }
}

TEST(WinHttpProxy, ARedirectFromADirectHopToAProxiedOneIsCheckedAgainstItsProxy) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    Fixture fixture(27834);
    ASSERT_TRUE(fixture.running());
    // The fixture is the source (on loopback, so reached directly) and the proxy.
    std::map<std::string, std::string> env = {{"HTTP_PROXY", "http://127.0.0.1:27834"}, {"VT_NOOPEN", "1"},
                                              {"LocalAppData", vt::wine::windows_path(wine.root / "hops")}};
    Program program(wine.exe("vantorel-wine.exe"), env, wine.root / "proxy-hops.log");
    const std::uint16_t direct_port = 27833;
    const std::string direct_host = "127.0.0.1:27833";
    ASSERT_TRUE(vt::wine::wait_serving(direct_port));
    const std::string source = "/json/ovation_aurora_latest.json";
    for (std::string to : {"http://[::ffff:127.0.0.1]:9/x", "http://[::ffff:7f00:1]:9/x", "http://[fe80::1]:9/x",
                           "http://[64:ff9b::7f00:1]:9/x", "http://0.0.0.0:9/x", "http://a.localhost:9/x",
                           "http://0x7f.1:9/x"}) {
        fixture.control("/__ctl/mode?path=" + source + "&location=" + to);
        auto redirected = vt::testing::get(direct_port, "/vantorel/proxy.php?k=ovation", direct_host);
        EXPECT_EQ(redirected.status, 502u) << to;
        EXPECT_EQ(fixture.count("/x"), 0) << to;
    }
    // A name only the proxy resolves is asked through it.
    fixture.control("/__ctl/mode?path=" + source + "&location=http://upstream.invalid/y");
    vt::testing::get(direct_port, "/vantorel/proxy.php?k=ovation", direct_host);
    EXPECT_EQ(fixture.count("/y"), 1);
    wine.end_all();
}

}  // namespace
