// An HTTPS source through a CONNECT proxy under Wine: vantorel-winetls.exe
// (port 27839) has its sources on https://upstream.invalid, which only the
// proxy (here on 27838, tunnelling to the fixture's HTTPS port 27837) can
// reach. The proxy comes from the system settings; the fixture's
// certificate, for upstream.invalid, is signed by a test CA that the prefix
// does not trust at first and then trusts as a machine root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "loopback_server.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

// A CONNECT proxy that tunnels every request to one loopback port and
// remembers the targets it was asked for.
class ConnectProxy {
public:
    explicit ConnectProxy(std::uint16_t target)
        : target_(target), server_(27838, [this](int fd, const std::atomic<bool>& stop) { handle(fd, stop); }) {}
    bool ok() const { return server_.ok(); }
    std::string asked() {
        std::lock_guard<std::mutex> g(lock_);
        return asked_;
    }

private:
    void handle(int client, const std::atomic<bool>& stop) {
        std::string head = vt::testing::read_head(client);
        if (head.rfind("CONNECT ", 0) != 0) return;
        {
            std::lock_guard<std::mutex> g(lock_);
            asked_ += head.substr(8, head.find(' ', 8) - 8) + "\n";
        }
        int up = vt::testing::connect_loopback(target_);
        if (up < 0) return;
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (::write(client, established.data(), established.size()) == static_cast<ssize_t>(established.size()))
            vt::testing::relay(client, up, stop);
        ::close(up);
    }

    std::uint16_t target_;
    std::mutex lock_;    // guards asked_
    std::string asked_;  // "host:port" per CONNECT
    vt::testing::LoopbackServer server_;  // last: it calls handle() until it goes
};

TEST(HttpsProxy, AnHttpsSourceThroughAConnectProxyWithATrustedTestCa) {
    const Wine& wine = Wine::get();
    ASSERT_TRUE(wine.ok()) << wine.error;
    const fs::path dir = wine.root / "tls";
    fs::create_directories(dir);
    vt::testing::TestCerts certs = vt::testing::make_test_certs(dir.string());
    ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
    const fs::path der = dir / "ca.der";
    ASSERT_EQ(std::system(("openssl x509 -in '" + certs.ca + "' -outform der -out '" + der.string() + "'").c_str()), 0);
    Fixture fixture(27834, 27837, certs.server_cert, certs.server_key);
    ASSERT_TRUE(fixture.running());
    ConnectProxy proxy(27837);
    ASSERT_TRUE(proxy.ok()) << "port 27838 is taken";
    ASSERT_TRUE(wine.reg(vt::wine::store_proxy_settings(vt::wine::direct | vt::wine::use_proxy, "https=127.0.0.1:27838")));
    const std::string path = "/products/noaa-planetary-k-index.json";
    auto kp = [&](const std::string& name) {
        Program program(wine.exe("vantorel-winetls.exe"),
                        {{"VT_NOOPEN", "1"}, {"LocalAppData", windows_path(dir)}}, dir / (name + ".log"));
        EXPECT_TRUE(vt::wine::wait_serving(27839)) << "vantorel-winetls.exe did not answer /ping";
        auto r = vt::testing::get(27839, "/vantorel/proxy.php?k=kp", "127.0.0.1:27839");
        wine.end_all();
        return r;
    };

    // The test CA is not trusted yet: the tunnel is made, the certificate refused.
    auto refused = kp("untrusted");
    ASSERT_TRUE(refused.ok) << refused.error;
    EXPECT_EQ(refused.status, 502u);
    EXPECT_EQ(proxy.asked(), "upstream.invalid:443\n");
    EXPECT_EQ(fixture.count(path), 0);

    Program trust(wine.exe("vt-trust-ca.exe"), {{"VT_TRUST_CA_FILE", windows_path(der)}}, dir / "trust.log");
    ASSERT_EQ(trust.wait_exit(120s), std::optional<int>(0)) << "the test CA could not be added to the prefix";

    auto served = kp("trusted");
    ASSERT_TRUE(served.ok) << served.error;
    EXPECT_EQ(served.status, 200u);
    EXPECT_EQ(served.body, vt::testing::fixture_body(path.substr(1)));
    EXPECT_EQ(fixture.count(path), 1);
    EXPECT_EQ(proxy.asked(), "upstream.invalid:443\nupstream.invalid:443\n");
    wine.reg(vt::wine::forget_proxy_settings());
}

}  // namespace
