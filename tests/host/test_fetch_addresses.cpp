// The fetcher connects only to public addresses and to the exact source
// bases of its settings: hostile redirects to other loopback ports, to IPv6
// loopback and to a private address never reach a socket there. The private
// address is added to the loopback device of the tests' own network
// namespace; outside such a namespace that case skips itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fetch.hpp"
#include "fixture_upstream.hpp"
#include "listener.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::Listener;

// Only `lo` in sight: the tests' own network namespace, where an address
// added to it cannot be anyone else's.
bool in_private_namespace() {
    std::ifstream dev("/proc/self/net/dev");  // this namespace's devices, after two header lines
    std::string line;
    int devices = 0;
    for (int n = 0; std::getline(dev, line); ++n) {
        if (n < 2) continue;
        ++devices;
        if (line.substr(0, line.find(':')).find_first_not_of(' ') == std::string::npos ||
            line.substr(line.find_first_not_of(' '), 3) != "lo:")
            return false;
    }
    return devices == 1;
}

class FetchAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(up.running());
        settings.upstream = vt::UpstreamBases::all(up.base());
        settings.site_base_address = up.base();
        fetcher = vt::make_fetcher(settings);
    }
    // The fixture redirects to `to`; the fetch fails and nothing connects there.
    void expect_refused(Listener& there, const std::string& to) {
        up.mode("path=/v2/mil&location=" + to);
        vt::FetchResult r = fetcher->fetch(up.base() + "/v2/mil");
        EXPECT_FALSE(r.ok()) << to;
        EXPECT_EQ(r.body, "") << to;
        EXPECT_FALSE(there.reached()) << to;
    }

    FixtureUpstream up;
    vt::Settings settings;
    std::unique_ptr<vt::Fetcher> fetcher;
};

TEST_F(FetchAddresses, RedirectsToOtherLoopbackAddressesAreRefused) {
    Listener v4("127.0.0.1");
    ASSERT_TRUE(v4.ok());
    expect_refused(v4, v4.url("127.0.0.1"));
    expect_refused(v4, v4.url("localhost"));
    expect_refused(v4, v4.url("127.1"));
    expect_refused(v4, v4.url("2130706433"));
    Listener v6("::1");
    if (v6.ok()) {
        expect_refused(v6, v6.url("[::1]"));
    }
    // The fixture's own base is excepted, so a redirect to it is followed.
    up.mode("path=/v2/mil&location=" + up.base() + "/kiwisdr_com.js");
    EXPECT_TRUE(fetcher->fetch(up.base() + "/v2/mil").ok());
}

TEST_F(FetchAddresses, DirectAddressesOutsideTheBasesAreRefused) {
    Listener other("127.0.0.1");
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(fetcher->fetch(other.url("127.0.0.1")).ok());
    EXPECT_FALSE(other.reached());
}

TEST_F(FetchAddresses, RedirectToAPrivateAddressIsRefused) {
    if (!in_private_namespace()) GTEST_SKIP() << "needs the tests' own network namespace";
    // 10.213.77.1 exists only on this namespace's loopback device.
    if (std::system("ip addr add 10.213.77.1/32 dev lo 2>/dev/null || ip addr show dev lo | grep -q 10.213.77.1") != 0)
        GTEST_SKIP() << "cannot add an address to the loopback device";
    Listener lan("10.213.77.1");
    ASSERT_TRUE(lan.ok());
    expect_refused(lan, lan.url("10.213.77.1"));
    expect_refused(lan, lan.url("[::ffff:10.213.77.1]"));
}

TEST_F(FetchAddresses, ThroughAProxyRedirectsNamingLocalHostsAreRefused) {
    // The fixture doubles as the proxy; the made-up host is reached only through it.
    ::setenv("HTTP_PROXY", up.base().c_str(), 1);
    auto proxied = vt::make_fetcher(settings);
    ::unsetenv("HTTP_PROXY");
    up.mode("path=/v2/mil&location=http://fixture-host.invalid/kiwisdr_com.js");
    EXPECT_TRUE(proxied->fetch("http://fixture-host.invalid/v2/mil").ok());
    for (std::string to : {"http://localhost:9/x", "http://127.0.0.1:9/x", "http://[::1]:9/x", "http://10.1.2.3/x",
                           "http://169.254.169.254/x", "http://0x7f000001/x"}) {
        up.mode("path=/v2/mil&location=" + to);
        int before = up.count("/x");
        EXPECT_FALSE(proxied->fetch("http://fixture-host.invalid/v2/mil").ok()) << to;
        EXPECT_EQ(up.count("/x"), before) << to;
    }
}

}  // namespace
