// The choice of proxy with the system's settings besides the environment's:
// the variables win, loopback is direct, a script or detection is asked, and
// the static list goes by scheme with its bypass list.
#include <gtest/gtest.h>

#include "proxy_choice.hpp"

namespace {

using Kind = vt::ProxyRoute::Kind;

// The rows pin an order: loopback first, then the variables, then a script or detection, then the
// static list. Loopback covers all of 127.*, [::1] and localhost in any case, even with a trailing
// dot. One variable is enough to shut out the system's settings: with only the http one set, an
// https request goes direct instead of to sys:8080.
TEST(ProxyChoice, VariablesWinLoopbackIsDirectAndScriptsAreAsked) {
    const vt::ProxyConfig none{}, env{"http://env:1", "", ""}, only_no_proxy{"", "", "example.org"};
    // script carries a static list as well, so its row shows that the script is preferred when
    // both are set.
    const vt::SystemProxySettings fixed{false, "", "sys:8080", ""}, script{false, "http://wpad/p.pac", "sys:8080", ""},
        detect{true, "", "", ""};
    struct Case {
        const char* name;
        // The rows refer to the constants above rather than copying them, so those must outlive
        // the table.
        const vt::ProxyConfig& env;
        const vt::SystemProxySettings& sys;
        const char *scheme, *host;
        // An empty {} stands for the default route, which is direct. An automatic route has no
        // address yet, because the script or detection still has to be asked.
        vt::ProxyRoute want;
    } cases[] = {
        {"system static", none, fixed, "https", "example.org", {Kind::proxy, "sys:8080"}},
        {"variable wins", env, fixed, "http", "example.org", {Kind::proxy, "http://env:1"}},
        {"variable set for the other scheme still wins", env, fixed, "https", "example.org", {}},
        {"NO_PROXY alone is a variable", only_no_proxy, fixed, "http", "other.org", {}},
        {"script", none, script, "http", "example.org", {Kind::automatic, ""}},
        {"detection", none, detect, "https", "example.org", {Kind::automatic, ""}},
        {"loopback before the system", none, fixed, "http", "127.0.0.1", {}},
        {"loopback before a script", none, script, "http", "LOCALHOST.", {}},
        {"loopback IPv6", none, detect, "https", "[::1]", {}},
        {"loopback before a variable", env, fixed, "http", "127.9.9.9", {}},
        {"nothing set", none, vt::SystemProxySettings{}, "http", "example.org", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vt::choose_proxy(c.env, c.sys, c.scheme, c.host), c.want) << c.name;
}

TEST(ProxyChoice, StaticListBySchemeAndBypassList) {
    struct Case {
        const char *list, *bypass, *scheme, *host, *want;
    } cases[] = {
        {"p:1", "", "http", "example.org", "p:1"},
        {"p:1", "", "https", "example.org", "p:1"},
        {"http=h:1;https=s:2", "", "http", "example.org", "h:1"},
        {"http=h:1;https=s:2", "", "HTTPS", "example.org", "s:2"},
        {"HTTP=h:1 https=s:2", "", "https", "example.org", "s:2"},
        {"http=h:1", "", "https", "example.org", ""},
        {"ftp=f:1;socks=k:3", "", "https", "example.org", "socks4://k:3"},
        {"https=s:2;socks=socks5://k:3", "", "https", "example.org", "s:2"},
        {"http://p:1", "", "https", "example.org", "http://p:1"},
        {"http=http://h:1", "", "http", "example.org", "http://h:1"},
        {"a:1;b:2", "", "http", "example.org", "a:1"},
        {"", "", "http", "example.org", ""},
        // Bypass entries: exact names, wildcards, <local>, ports and schemes ignored.
        {"p:1", "example.org", "http", "example.org", ""},
        {"p:1", "example.org", "http", "www.example.org", "p:1"},
        {"p:1", "*.example.org", "http", "www.EXAMPLE.org.", ""},
        {"p:1", "*.example.org", "http", "example.org", "p:1"},
        {"p:1", "*example.org", "http", "badexample.org", ""},
        {"p:1", "10.*;192.168.*", "http", "192.168.1.20", ""},
        {"p:1", "10.*", "http", "110.1.1.1", "p:1"},
        {"p:1", "<local>", "http", "intranet", ""},
        {"p:1", "<LOCAL>", "http", "example.org", "p:1"},
        {"p:1", "other.test, example.org ;x", "http", "example.org", ""},
        {"p:1", "https://example.org:8443", "http", "example.org", ""},
        {"p:1", "*", "http", "anything.test", ""},
        {"p:1", "[fd00::1]", "http", "[fd00::1]", ""},
        // Entries match in any case, as host names do.
        {"p:1", "EXAMPLE.Org", "http", "example.org", ""},
        {"p:1", "*.EXAMPLE.org", "http", "www.example.org", ""},
    };
    // The rows have no names, so a failure prints the inputs to tell which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(vt::static_proxy_for(c.list, c.bypass, c.scheme, c.host), c.want)
            << "list '" << c.list << "' bypass '" << c.bypass << "' for " << c.scheme << "://" << c.host;
}

}  // namespace
