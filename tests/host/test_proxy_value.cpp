// The parts of an outgoing proxy's value, as the Windows client hands them to
// its system client: host and port, and the percent-decoded credentials.
#include <gtest/gtest.h>

#include "proxy_value.hpp"

namespace {

TEST(ProxyValue, Parts) {
    struct Case {
        const char *value, *host_port, *user, *password;
    } cases[] = {
        {"proxy.lan", "proxy.lan:80", "", ""},
        {"http://proxy.lan:8080/", "proxy.lan:8080", "", ""},
        {"  proxy.lan:3128  ", "proxy.lan:3128", "", ""},
        {"http://jo:s%40cret@proxy.lan:3128", "proxy.lan:3128", "jo", "s@cret"},
        {"http://[fd00::1]:3128", "[fd00::1]:3128", "", ""},
        {"http://[fd00::1]", "[fd00::1]:80", "", ""},
    };
    for (const auto& c : cases) {
        auto got = vt::parse_proxy_value(c.value);
        ASSERT_TRUE(got) << c.value;
        EXPECT_EQ(got->host_port, c.host_port) << c.value;
        EXPECT_EQ(got->user, c.user) << c.value;
        EXPECT_EQ(got->password, c.password) << c.value;
    }
    EXPECT_FALSE(vt::parse_proxy_value("")) << "names no host";
    EXPECT_FALSE(vt::parse_proxy_value("http://user@")) << "names no host";
}

}  // namespace
