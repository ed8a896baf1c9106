// Every hop of a fetch is checked against the proxy that hop itself takes: a
// redirect from a hop that went direct (the fixture, on loopback) to one that
// goes through a proxy is checked there, and a SOCKS proxy that is handed an
// address (socks4, socks5) is handed only an address checked here.
#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fetch.hpp"
#include "fixture_upstream.hpp"
#include "public_address.hpp"
#include "recording_proxies.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

// This machine's own name where it resolves here to addresses that are not
// public (as /etc/hosts has it on most systems); "" elsewhere.
std::string local_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return {};
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return {};
    bool any = false, all_local = true;
    for (addrinfo* i = found; i; i = i->ai_next) {
        any = true;
        if (i->ai_family == AF_INET) {
            vt::Ipv4 a;
            std::memcpy(a.data(), &reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr, 4);
            all_local = all_local && !vt::is_public(a);
        } else if (i->ai_family == AF_INET6) {
            vt::Ipv6 a;
            std::memcpy(a.data(), &reinterpret_cast<sockaddr_in6*>(i->ai_addr)->sin6_addr, 16);
            all_local = all_local && !vt::is_public(a);
        }
    }
    ::freeaddrinfo(found);
    return any && all_local ? name : "";
}

class ProxyHops : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(up.running());
        settings.upstream = vt::UpstreamBases::all(up.base());
        settings.site_base_address = up.base();
    }
    void TearDown() override {
        for (auto name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"})
            ::unsetenv(name);
    }
    // A fetcher that takes `proxy` for http:// addresses.
    std::unique_ptr<vt::Fetcher> fetcher_via(const std::string& proxy) {
        ::setenv("HTTP_PROXY", proxy.c_str(), 1);
        auto f = vt::make_fetcher(settings);
        ::unsetenv("HTTP_PROXY");
        return f;
    }
    // The fixture (reached directly) redirects to `to`.
    vt::FetchResult redirected(vt::Fetcher& fetcher, const std::string& to) {
        up.mode("path=/v2/mil&location=" + to);
        return fetcher.fetch(up.base() + "/v2/mil");
    }

    FixtureUpstream up;
    vt::Settings settings;
};

TEST_F(ProxyHops, ADirectHopRedirectingThroughAnHttpProxyIsCheckedThere) {
    // A base of the settings on a non-public address, which no redirect may
    // name but this exact host and port.
    const std::string base = "http://[::ffff:127.0.0.1]:" + std::to_string(up.port());
    settings.site_base_address = base;
    vt::testing::RecordingHttpProxy proxy;
    auto fetcher = fetcher_via(proxy.address());
    for (std::string to : {"http://[::ffff:127.0.0.1]/x", "http://[::ffff:7f00:1]/x", "http://[::127.0.0.1]/x",
                           "http://[fe80::1]/x", "http://[64:ff9b::7f00:1]/x", "http://0.0.0.0/x",
                           "http://a.localhost/x", "http://10.1.2.3:8080/x", "http://0x7f.1/x"}) {
        vt::FetchResult r = redirected(*fetcher, to);
        EXPECT_FALSE(r.ok()) << to;
        EXPECT_EQ(r.body, "") << to;
    }
    EXPECT_EQ(proxy.asked(), "");
    // A name the proxy may resolve is asked for through it.
    vt::FetchResult r = redirected(*fetcher, "http://fixture-host.invalid/x");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "proxied");
    EXPECT_EQ(proxy.asked(), "http://fixture-host.invalid/x\n");
    ASSERT_TRUE(redirected(*fetcher, base + "/y").ok());
    EXPECT_EQ(proxy.asked(), "http://fixture-host.invalid/x\n" + base + "/y\n");
}

TEST_F(ProxyHops, ASocksProxyHandedAnAddressIsHandedOnlyAnAllowedOne) {
    std::vector<std::string> refused = {"http://[::ffff:127.0.0.1]:9/x", "http://127.1:9/x",
                                        "http://0x7f000001:9/x", "http://0.0.0.0:9/x", "http://[fe80::1]:9/x",
                                        "http://[64:ff9b::7f00:1]:9/x"};
    // A name this machine resolves to itself (the issue of names in /etc/hosts).
    if (std::string name = local_name(); !name.empty()) refused.push_back("http://" + name + ":9/x");
    for (std::string scheme : {"socks5", "socks4"}) {
        vt::testing::RecordingSocksServer socks(up.port());
        auto fetcher = fetcher_via(socks.address(scheme));
        for (const std::string& to : refused) EXPECT_FALSE(redirected(*fetcher, to).ok()) << scheme << " " << to;
        EXPECT_EQ(socks.asked(), "") << scheme;
    }
}

TEST_F(ProxyHops, ASocksProxyThatResolvesNamesIsNeverAskedForALocalLiteral) {
    for (std::string scheme : {"socks5h", "socks4a"}) {
        vt::testing::RecordingSocksServer socks(up.port());
        auto fetcher = fetcher_via(socks.address(scheme));
        for (std::string to : {"http://[::ffff:127.0.0.1]:9/x", "http://127.1:9/x", "http://0.0.0.0:9/x",
                               "http://localhost.localhost:9/x"})
            EXPECT_FALSE(redirected(*fetcher, to).ok()) << scheme << " " << to;
        EXPECT_EQ(socks.asked(), "") << scheme;
    }
}

TEST_F(ProxyHops, ASocksProxyIsHandedTheAddressCheckedHere) {
    // The fixture's port under its IPv4-mapped address: a source base, so
    // allowed, and not a loopback host, so it goes through the proxy.
    const std::string mapped = "[::ffff:127.0.0.1]:" + std::to_string(up.port());
    settings.site_base_address = "http://" + mapped;
    vt::testing::RecordingSocksServer socks(up.port());
    auto fetcher = fetcher_via(socks.address("socks5"));
    vt::FetchResult r = redirected(*fetcher, "http://" + mapped + "/kiwisdr_com.js");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
    EXPECT_EQ(socks.asked(), mapped + "\n");
}

}  // namespace
