// Proxy values with a scheme on Linux: libcurl speaks TLS to an https://
// proxy and SOCKS to a socks5h:// one, and a scheme it does not speak is a
// failed fetch that sends nothing anywhere.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "fetch.hpp"
#include "fixture_upstream.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

bool read_all(int fd, void* buf, std::size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got, n -= static_cast<std::size_t>(got);
    }
    return true;
}

// A SOCKS5 server without authentication on an ephemeral loopback port that
// connects every CONNECT, whatever it names, to one loopback port, and
// remembers the host names it was asked for. One connection at a time.
class Socks5Server {
public:
    explicit Socks5Server(std::uint16_t target) : target_(target) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Socks5Server() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string proxy() const { return "socks5h://127.0.0.1:" + std::to_string(port_); }
    std::string asked() {
        std::lock_guard<std::mutex> g(lock_);
        return asked_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }
    void handle(int client) {
        unsigned char head[2], methods[255], request[4];
        if (!read_all(client, head, 2) || head[0] != 5 || !read_all(client, methods, head[1])) return;
        const unsigned char no_auth[2] = {5, 0};
        if (::write(client, no_auth, 2) != 2 || !read_all(client, request, 4) || request[1] != 1) return;
        std::string name;
        if (request[3] == 3) {
            unsigned char n = 0;
            if (!read_all(client, &n, 1)) return;
            name.resize(n);
            if (!read_all(client, name.data(), n)) return;
        } else if (request[3] == 1) {
            unsigned char v4[4];
            if (!read_all(client, v4, 4)) return;
            name = std::to_string(v4[0]) + "." + std::to_string(v4[1]) + "." + std::to_string(v4[2]) + "." +
                   std::to_string(v4[3]);
        } else {
            return;
        }
        unsigned char port[2];
        if (!read_all(client, port, 2)) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            asked_ += name + "\n";
        }
        int up = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(target_);
        if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(up);
            return;
        }
        const unsigned char granted[10] = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        if (::write(client, granted, sizeof granted) == sizeof granted) relay(client, up);
        ::close(up);
    }
    void relay(int a, int b) {
        char buf[16384];
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0 || ::write(p[1 - i].fd, buf, static_cast<std::size_t>(n)) != n) return;
            }
        }
    }

    std::uint16_t target_, port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;    // guards asked_
    std::string asked_;  // host names asked for, one per line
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
