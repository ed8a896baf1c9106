// Socket addresses and the system resolver, read into the host's own address
// type (public_address.hpp), so that nothing outside the platform layer
// includes the system's socket headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../public_address.hpp"

struct sockaddr;

namespace vt {

// An address and port a socket connects to.
struct Endpoint {
    AddressLiteral address;
    std::uint16_t port = 0;
};

// An IPv4 or IPv6 socket address; nothing for any other family or null.
std::optional<Endpoint> endpoint_of(const sockaddr* address);

// The addresses a host (as a URL carries it, IPv6 in brackets) resolves to
// here, in the resolver's order; none when it resolves to nothing. Blocks for
// the system resolver.
std::vector<Endpoint> resolve_host(std::string_view host, std::uint16_t port, bool ipv4_only);

// The text of an address as a URL host carries it: "a.b.c.d" or "[v6]".
std::string url_host(const AddressLiteral& address);

}  // namespace vt
