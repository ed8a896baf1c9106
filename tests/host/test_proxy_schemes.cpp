// Proxy values with a scheme on Linux: libcurl speaks TLS to an https://
// proxy and SOCKS to a socks5h:// one, and a scheme it does not speak is a
// failed fetch that sends nothing anywhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "fetch.hpp"
#include "fixture_upstream.hpp"
#include "loopback_server.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

// A SOCKS5 server without authentication on an ephemeral loopback port that
// connects every CONNECT, whatever it names, to one loopback port, and
// remembers the host names it was asked for.
class Socks5Server {
public:
    explicit Socks5Server(std::uint16_t target)
        : target_(target), server_(0, [this](int fd, const std::atomic<bool>& stop) { handle(fd, stop); }) {}
    std::string proxy() const { return "socks5h://127.0.0.1:" + std::to_string(server_.port()); }
    std::string asked() {
        std::lock_guard<std::mutex> g(lock_);
        return asked_;
    }

private:
    void handle(int client, const std::atomic<bool>& stop) {
        using vt::testing::read_exactly;
        unsigned char head[2], methods[255], request[4], port[2];
        if (!read_exactly(client, head, 2) || head[0] != 5 || !read_exactly(client, methods, head[1])) return;
        const unsigned char no_auth[2] = {5, 0};
        if (::write(client, no_auth, 2) != 2 || !read_exactly(client, request, 4) || request[1] != 1) return;
        std::string name;
        unsigned char n = 0;
        if (request[3] != 3 || !read_exactly(client, &n, 1)) return;  // a name, which socks5h sends
        name.resize(n);
        if (!read_exactly(client, name.data(), n) || !read_exactly(client, port, 2)) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            asked_ += name + "\n";
        }
        int up = vt::testing::connect_loopback(target_);
        if (up < 0) return;
        const unsigned char granted[10] = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        if (::write(client, granted, sizeof granted) == sizeof granted) vt::testing::relay(client, up, stop);
        ::close(up);
    }

    std::uint16_t target_;
    std::mutex lock_;    // guards asked_
    std::string asked_;  // host names asked for, one per line
    vt::testing::LoopbackServer server_;  // last: it calls handle() until it goes
};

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
    Socks5Server socks(up.port());
    ::setenv("HTTP_PROXY", socks.proxy().c_str(), 1);
    vt::FetchResult r = vt::make_fetcher(settings())->fetch("http://fixture-host.invalid/kiwisdr_com.js");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
    EXPECT_EQ(socks.asked(), "fixture-host.invalid\n");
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
