// Which addresses the host may fetch from: public ones only. Loopback,
// private, link-local, unique-local, carrier-grade NAT, unspecified,
// multicast, broadcast and the other special-purpose ranges are refused, in
// IPv4, IPv6 and IPv4-mapped (or -compatible, NAT64, 6to4) forms. Pure
// functions of the address bytes; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

bool is_public(const Ipv4& a);
bool is_public(const Ipv6& a);

// An address literal as a URL host may carry it: dotted IPv4 in every form a
// resolver accepts ("127.1", "0x7f.0.0.1", "2130706433"), or IPv6 in
// brackets. Nothing for a name.
struct AddressLiteral {
    bool v6 = false;
    Ipv4 v4_bytes{};
    Ipv6 v6_bytes{};
};
std::optional<AddressLiteral> address_literal(std::string_view host);

// A host that a redirect through an outgoing proxy may not name: localhost
// (and names below it) or a literal of a non-public address.
bool is_refused_host(std::string_view host);

}  // namespace vt
