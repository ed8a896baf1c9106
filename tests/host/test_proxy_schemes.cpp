// Proxy values with a scheme on Linux: libcurl speaks TLS to an https://
// proxy and SOCKS to a socks5h:// one, and a scheme it does not speak is a
// failed fetch that sends nothing anywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fetch.hpp"
#include "fixture_upstream.hpp"
#include "recording_proxies.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

class ProxySchemes : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"})
            ::unsetenv(name);
    }
    static vt::Settings settings() {
        vt::Settings s;
        s.site_base_address = "http://127.0.0.1:1";
        return s;
    }
};

TEST_F(ProxySchemes, Socks5hIsSpokenAndTheProxyResolvesTheName) {
    FixtureUpstream up;
    ASSERT_TRUE(up.running());
    vt::testing::RecordingSocksServer socks(up.port());
    ::setenv("HTTP_PROXY", socks.address("socks5h").c_str(), 1);
    vt::FetchResult r = vt::make_fetcher(settings())->fetch("http://fixture-host.invalid/kiwisdr_com.js");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
    EXPECT_EQ(socks.asked(), "fixture-host.invalid:80\n");
}

TEST_F(ProxySchemes, HttpsProxyIsReachedOverTls) {
    vt::testing::TempDir dir;
    vt::testing::TestCerts certs = vt::testing::make_test_certs(dir.path());
    ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
    // The fixture answers absolute-form requests, so its TLS port is an https:// proxy.
    FixtureUpstream up(certs.server_cert, certs.server_key);
    ASSERT_TRUE(up.running());
    vt::Settings s = settings();
    s.extra_ca_file = certs.ca;
    ::setenv("HTTP_PROXY", up.tls_base().c_str(), 1);
    vt::FetchResult r = vt::make_fetcher(s)->fetch("http://fixture-host.invalid/kiwisdr_com.js");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
    EXPECT_EQ(up.count("/kiwisdr_com.js"), 1);
}

TEST_F(ProxySchemes, AnUnknownSchemeIsAFailedFetchThatSendsNothing) {
    FixtureUpstream up;
    ASSERT_TRUE(up.running());
    const std::string port = std::to_string(up.port());
    for (const std::string& value : {"ftp://127.0.0.1:" + port, "quic://127.0.0.1:" + port}) {
        ::setenv("HTTP_PROXY", value.c_str(), 1);
        vt::FetchResult r = vt::make_fetcher(settings())->fetch("http://fixture-host.invalid/kiwisdr_com.js");
        EXPECT_FALSE(r.ok()) << value;
        EXPECT_EQ(up.count("/kiwisdr_com.js"), 0) << value;
    }
}

}  // namespace
