// The public-address rule over IPv4, IPv6 and IPv4-mapped forms, and the
// address literals a redirect may carry.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <tuple>

#include "address_rule.hpp"
#include "platform/sockets.hpp"
#include "public_address.hpp"

namespace {

bool public_text(const char* text) {
    vt::Ipv6 v6;
    if (inet_pton(AF_INET6, text, v6.data()) == 1) return vt::is_public(v6);
    vt::Ipv4 v4;
    EXPECT_EQ(inet_pton(AF_INET, text, v4.data()), 1) << text;
    return vt::is_public(v4);
}

TEST(PublicAddress, RangesInEveryForm) {
    const std::pair<const char*, bool> cases[] = {
        {"8.8.8.8", true}, {"1.1.1.1", true}, {"93.184.216.34", true}, {"100.63.255.255", true},
        {"100.128.0.0", true}, {"172.15.255.255", true}, {"172.32.0.0", true}, {"223.255.255.254", true},
        {"0.0.0.0", false}, {"0.1.2.3", false}, {"10.0.0.1", false}, {"10.255.255.255", false},
        {"100.64.0.1", false}, {"100.127.255.255", false}, {"127.0.0.1", false}, {"127.255.0.9", false},
        {"169.254.169.254", false}, {"169.254.0.1", false}, {"172.16.0.1", false}, {"172.31.255.255", false},
        {"192.168.1.1", false}, {"192.0.0.8", false}, {"192.0.2.1", false}, {"198.18.0.1", false},
        {"224.0.0.1", false}, {"239.255.255.250", false}, {"240.0.0.1", false}, {"255.255.255.255", false},
        {"2606:4700:4700::1111", true}, {"2001:4860:4860::8888", true}, {"2a00:1450::1", true},
        {"::", false}, {"::1", false}, {"fe80::1", false}, {"febf::1", false}, {"fec0::1", false},
        {"fc00::1", false}, {"fd12:3456::1", false}, {"ff02::1", false}, {"ff0e::1", false},
        {"2001:db8::1", false}, {"100::1", false},
        // IPv4-mapped, -compatible, NAT64 and 6to4 forms follow their IPv4 address.
        {"::ffff:127.0.0.1", false}, {"::ffff:10.1.2.3", false}, {"::ffff:169.254.169.254", false},
        {"::ffff:8.8.8.8", true}, {"::127.0.0.1", false}, {"::8.8.8.8", false},
        {"64:ff9b::7f00:1", false}, {"64:ff9b::808:808", true}, {"2002:7f00:1::", false},
        {"2002:0a00:0001::1", false}, {"2002:0808:0808::1", true},
    };
    for (auto [text, want] : cases) EXPECT_EQ(public_text(text), want) << text;
}

TEST(PublicAddress, RefusedRedirectHosts) {
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true}, {"LOCALHOST.", true}, {"api.localhost", true}, {"127.0.0.1", true},
        {"127.1", true}, {"0x7f.0.0.1", true}, {"0177.0.0.1", true}, {"2130706433", true},
        {"0", true}, {"10.1", true}, {"[::1]", true}, {"[::ffff:127.0.0.1]", true},
        {"[::ffff:7f00:1]", true}, {"[fe80::1%25eth0]", true}, {"[fd00::1]", true},
        {"169.254.169.254", true}, {"192.168.0.1.", true},
        {"example.org", false}, {"localhost.example.org", false}, {"8.8.8.8", false},
        {"[2606:4700::1]", false}, {"127.0.0.1.example", false}, {"0x7g.0.0.1", false},
        {"256.0.0.1", false}, {"1.2.3.4.5", false}, {"[::1", false}, {"deadbeef", false},
    };
    for (auto [host, want] : cases) EXPECT_EQ(vt::is_refused_host(host), want) << host;
}

TEST(PublicAddress, AnIpv4TailInIpv6IsReadAsTheResolverReadsIt) {
    // Strictly decimal, without leading zeros: "01" there is no address at all.
    const std::pair<const char*, bool> cases[] = {
        {"[::ffff:10.0.0.1]", true}, {"[::ffff:0.0.0.0]", true}, {"[::ffff:010.0.0.1]", false},
        {"[::ffff:10.00.0.1]", false}, {"[::ffff:0x7f.0.0.1]", false}, {"[::ffff:127.1]", false},
    };
    for (auto [host, address] : cases) EXPECT_EQ(vt::address_literal(host).has_value(), address) << host;
}

TEST(AddressRule, OnlyTheExactBaseHostAndPortIsExcepted) {
    vt::Settings s;
    s.upstream.set("kiwi", "http://127.0.0.1:27824");
    s.upstream.set("rvtile", "https://[::1]");
    vt::AddressRule rule(s);
    auto v4 = [](const char* text, std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, text, &a.sin_addr);
        return a;
    };
    auto v6 = [](const char* text, std::uint16_t port) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        inet_pton(AF_INET6, text, &a.sin6_addr);
        return a;
    };
    auto allows = [&](const auto& a) {
        auto e = vt::endpoint_of(reinterpret_cast<const sockaddr*>(&a));
        return e && rule.allows(e->address, e->port);
    };
    EXPECT_TRUE(allows(v4("127.0.0.1", 27824)));
    EXPECT_FALSE(allows(v4("127.0.0.1", 27825)));
    EXPECT_FALSE(allows(v4("127.0.0.2", 27824)));
    EXPECT_TRUE(allows(v6("::1", 443)));
    EXPECT_FALSE(allows(v6("::1", 80)));
    EXPECT_TRUE(allows(v4("8.8.8.8", 443)));
    EXPECT_TRUE(allows(v6("2606:4700::1", 80)));
    EXPECT_FALSE(allows(v6("::ffff:10.0.0.1", 80)));
    // The default settings name no loopback base: nothing local is excepted.
    vt::AddressRule plain{vt::Settings{}};
    auto fixture = v4("127.0.0.1", 27824);
    auto fixture_end = vt::endpoint_of(reinterpret_cast<const sockaddr*>(&fixture));
    ASSERT_TRUE(fixture_end);
    EXPECT_FALSE(plain.allows(fixture_end->address, fixture_end->port));
    // Named through a proxy: any host but a refused one, and exactly a base.
    const std::tuple<const char*, std::uint16_t, bool> named[] = {
        {"example.org", 80, true},   {"127.0.0.1", 27824, true}, {"127.0.0.1", 27825, false},
        {"0x7f.1", 27824, true},     {"[::1]", 443, true},       {"[::1]", 80, false},
        {"localhost", 27824, false}, {"10.1.2.3", 80, false},    {"8.8.8.8", 1, true},
    };
    for (auto [host, port, want] : named) EXPECT_EQ(rule.allows_named(host, port), want) << host << ":" << port;
}

}  // namespace
