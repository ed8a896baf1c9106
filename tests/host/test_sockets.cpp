// The platform's reading of socket addresses: literals through the system
// resolver come back as the host's own address type, with the port, and are
// written again as a URL host.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

#include "platform/sockets.hpp"

namespace {

std::vector<std::string> resolved(const char* host, std::uint16_t port, bool ipv4_only) {
    std::vector<std::string> out;
    for (const vt::Endpoint& e : vt::resolve_host(host, port, ipv4_only))
        out.push_back(vt::url_host(e.address) + ":" + std::to_string(e.port));
    return out;
}

TEST(Sockets, LiteralsResolveToThemselvesWithThePort) {
    using List = std::vector<std::string>;
    EXPECT_EQ(resolved("127.0.0.1", 27824, false), List{"127.0.0.1:27824"});
    EXPECT_EQ(resolved("93.184.216.34", 80, true), List{"93.184.216.34:80"});
    EXPECT_EQ(resolved("[::1]", 443, false), List{"[::1]:443"});
    EXPECT_EQ(resolved("[2001:db8:0:0:0:0:0:1]", 8080, false), List{"[2001:db8::1]:8080"});
    EXPECT_EQ(resolved("[::1]", 443, true), List{});  // no IPv6 where IPv4 alone is asked
}

TEST(Sockets, OtherFamiliesAreNoEndpoint) {
    sockaddr_storage local{};
    local.ss_family = AF_UNIX;
    EXPECT_FALSE(vt::endpoint_of(reinterpret_cast<const sockaddr*>(&local)));
    EXPECT_FALSE(vt::endpoint_of(nullptr));
}

}  // namespace
