// Socket addresses and the resolver; the same calls on POSIX and Windows,
// behind different headers.
#include "sockets.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace vt {

// The family field decides how many bytes are read, so the memory behind `address` must hold the
// full structure of that family.
std::optional<Endpoint> endpoint_of(const sockaddr* address) {
    if (!address) return std::nullopt;
    Endpoint out;
    if (address->sa_family == AF_INET) {
        sockaddr_in in4;
        // Copying instead of casting the pointer avoids alignment and aliasing trouble.
        std::memcpy(&in4, address, sizeof in4);
        std::memcpy(out.address.v4_bytes.data(), &in4.sin_addr, 4);
        // Ports arrive in network byte order: bytes 0x01 0xBB become 443.
        out.port = ntohs(in4.sin_port);
        return out;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6;
        std::memcpy(&in6, address, sizeof in6);
        // url_host reads v6_bytes only when this flag is set.
        out.address.v6 = true;
        std::memcpy(out.address.v6_bytes.data(), &in6.sin6_addr, 16);
        out.port = ntohs(in6.sin6_port);
        return out;
    }
    return std::nullopt;
}

std::vector<Endpoint> resolve_host(std::string_view host, std::uint16_t port, bool ipv4_only) {
    std::string name(host);
    // The resolver takes IPv6 without brackets: "[::1]" has 5 characters, so substr(1, 3) gives
    // "::1".
    if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = ipv4_only ? AF_INET : AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<Endpoint> out;
    if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return out;
    for (addrinfo* i = found; i; i = i->ai_next)
        if (auto e = endpoint_of(i->ai_addr)) out.push_back(*e);
    freeaddrinfo(found);
    return out;
}

std::string url_host(const AddressLiteral& address) {
    // The IPv6 length also fits the longest IPv4 text.
    char text[INET6_ADDRSTRLEN] = {};
    if (!address.v6) {
        in_addr in4;
        std::memcpy(&in4, address.v4_bytes.data(), 4);
        return inet_ntop(AF_INET, &in4, text, sizeof text) ? text : "";
    }
    in6_addr in6;
    std::memcpy(&in6, address.v6_bytes.data(), 16);
    if (!inet_ntop(AF_INET6, &in6, text, sizeof text)) return {};
    // Brackets keep the address's colons apart from a port's, as in "[::1]:80".
    std::string out = "[";
    out += text;
    out += ']';
    return out;
}

}  // namespace vt
