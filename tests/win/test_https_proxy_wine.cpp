// An HTTPS source through a CONNECT proxy under Wine: vantorel-winetls.exe
// (port 27839) has its sources on https://upstream.invalid, which only the
// proxy (here on 27838, tunnelling to the fixture's HTTPS port 27837) can
// reach. The proxy comes from the system settings; the fixture's
// certificate, for upstream.invalid, is signed by a test CA that the prefix
// does not trust at first and then trusts as a machine root.
#include <gtest/gtest.h>

#include <cstdlib>

#include "connect_proxy.hpp"
#include "fixture_upstream.hpp"
#include "http_client.hpp"
#include "wine.hpp"

namespace {

using namespace std::chrono_literals;
using vt::wine::Fixture;
using vt::wine::Program;
using vt::wine::Wine;
using vt::wine::windows_path;
namespace fs = std::filesystem;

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
    vt::wine::ConnectProxy proxy(27838, 27837);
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
