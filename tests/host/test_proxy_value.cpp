// The parts of an outgoing proxy's value, as the clients take them: scheme,
// host and port (the scheme's port when none is given), and the
// percent-decoded credentials.
#include <gtest/gtest.h>

#include "proxy_value.hpp"

namespace {

TEST(ProxyValue, Parts) {
    struct Case {
        const char *value, *scheme, *host_port, *user, *password;
    } cases[] = {
        {"proxy.lan", "http", "proxy.lan:80", "", ""},
        {"http://proxy.lan:8080/", "http", "proxy.lan:8080", "", ""},
        {"  proxy.lan:3128  ", "http", "proxy.lan:3128", "", ""},
        {"http://jo:s%40cret@proxy.lan:3128", "http", "proxy.lan:3128", "jo", "s@cret"},
        {"http://[fd00::1]:3128", "http", "[fd00::1]:3128", "", ""},
        {"http://[fd00::1]", "http", "[fd00::1]:80", "", ""},
        {"HTTPS://proxy.lan", "https", "proxy.lan:443", "", ""},
        {"socks5://jo:pw@proxy.lan", "socks5", "proxy.lan:1080", "jo", "pw"},
        {"socks5h://proxy.lan:9050", "socks5h", "proxy.lan:9050", "", ""},
        {"socks4://proxy.lan", "socks4", "proxy.lan:1080", "", ""},
    };
    for (const auto& c : cases) {
        auto got = vt::parse_proxy_value(c.value);
        ASSERT_TRUE(got) << c.value;
        EXPECT_EQ(got->scheme, c.scheme) << c.value;
        EXPECT_EQ(got->address(), std::string(c.scheme) + "://" + c.host_port) << c.value;
        EXPECT_EQ(got->host_port, c.host_port) << c.value;
        EXPECT_EQ(got->user, c.user) << c.value;
        EXPECT_EQ(got->password, c.password) << c.value;
    }
    for (const char* malformed : {"", "http://user@", ":8080", "http://:3128", "[::1", "[]:80", "[::1]x",
                                  "[::1]:", "proxy.lan:", "proxy.lan:0", "proxy.lan:65536", "proxy.lan:80x",
                                  "http://pro xy.lan", "proxy.lan\r\n:80"})
        EXPECT_FALSE(vt::parse_proxy_value(malformed)) << malformed;
}

}  // namespace
