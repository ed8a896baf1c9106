// The proxy choice of the Windows client: which variable, NO_PROXY matching,
// loopback always direct, and the parts of a proxy value.
#include <gtest/gtest.h>

#include <map>

#include "proxy_choice.hpp"

namespace {

std::map<std::string, std::string, std::less<>> fake_env;
std::string lookup(std::string_view name) {
    auto it = fake_env.find(name);
    return it == fake_env.end() ? "" : it->second;
}

TEST(ProxyChoice, VariablesInEitherCaseUpperFirst) {
    fake_env = {{"http_proxy", "low:1"}, {"HTTPS_PROXY", "up:2"}, {"https_proxy", "low:2"},
                {"no_proxy", "example.com"}};
    auto v = vt::proxy_variables_from(&lookup);
    EXPECT_EQ(v.http, "low:1");
    EXPECT_EQ(v.https, "up:2");
    EXPECT_EQ(v.no_proxy, "example.com");
}

TEST(ProxyChoice, NoProxyMatching) {
    struct Case {
        const char *list, *host;
        bool match;
    } cases[] = {
        {"*", "anything.org", true},
        {"example.com", "example.com", true},
        {"example.com", "api.example.com", true},
        {".example.com", "api.example.com", true},
        {".example.com", "example.com", true},
        {"example.com", "badexample.com", false},
        {"example.com", "example.com.evil.org", false},
        {"EXAMPLE.com", "Api.Example.COM", true},
        {"a.org, b.org ,c.org", "x.b.org", true},
        {"a.org,,", "a.org", true},
        {"example.com:8080", "example.com", true},
        {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "10.1.2.30", false},
        {"[::2]:80", "[::2]", true},
        {"", "example.com", false},
        {"*.example.com", "a.example.com", false},  // not a wildcard pattern: no match
    };
    for (const auto& c : cases) EXPECT_EQ(vt::no_proxy_matches(c.list, c.host), c.match) << c.list << " / " << c.host;
}

TEST(ProxyChoice, ProxyForAnAddress) {
    vt::ProxyVariables vars{"http://plain.proxy:3128", "secure.proxy:8443", "skip.example"};
    struct Case {
        const char *scheme, *host, *want;  // "" for a direct connection
    } cases[] = {
        {"http", "earthquake.example", "plain.proxy:3128"},
        {"https", "earthquake.example", "secure.proxy:8443"},
        {"https", "www.skip.example", ""},
        {"http", "127.0.0.1", ""},
        {"http", "127.9.0.1", ""},
        {"http", "localhost", ""},
        {"https", "[::1]", ""},
    };
    for (const auto& c : cases) {
        auto got = vt::proxy_for(vars, c.scheme, c.host);
        EXPECT_EQ(got ? got->host_port : "", c.want) << c.scheme << "://" << c.host;
    }
    EXPECT_FALSE(vt::proxy_for({"", "", ""}, "http", "a.example"));
    EXPECT_FALSE(vt::proxy_for({"p:1", "", ""}, "https", "a.example")) << "HTTPS_PROXY unset: direct";
}

TEST(ProxyChoice, ProxyValueParts) {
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
        auto got = vt::proxy_for({c.value, "", ""}, "http", "a.example");
        ASSERT_TRUE(got) << c.value;
        EXPECT_EQ(got->host_port, c.host_port) << c.value;
        EXPECT_EQ(got->user, c.user) << c.value;
        EXPECT_EQ(got->password, c.password) << c.value;
    }
}

}  // namespace
