// The rule every outbound connection follows: the address actually connected
// must be public, or exactly the host and port that the settings name as a
// source base or the site base (the test builds' fixture on loopback).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "public_address.hpp"
#include "settings.hpp"

namespace vt {

class AddressRule {
public:
    explicit AddressRule(const Settings& settings);

    // An address and port connected (or about to be connected) to.
    bool allows(const AddressLiteral& address, std::uint16_t port) const;
    // A host (as a URL carries it, IPv6 in brackets) and port that a hop
    // through a proxy that resolves names may name: any but a refused host
    // (is_refused_host), and exactly a base of the settings.
    bool allows_named(std::string_view host, std::uint16_t port) const;

private:
    struct Exception {
        AddressLiteral address;
        std::uint16_t port;
    };
    std::vector<Exception> exceptions_;  // read-only after construction
};

// Host and port of "scheme://host[:port]..." (the scheme's port when none
// is written); nothing when the text is not such an address.
struct HostPort {
    std::string host;  // IPv6 in brackets
    std::uint16_t port = 0;
};
bool split_base(std::string_view address, HostPort& out);

}  // namespace vt
