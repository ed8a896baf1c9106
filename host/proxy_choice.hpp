// Which outgoing proxy an address goes through, from the values of
// HTTP_PROXY, HTTPS_PROXY and NO_PROXY (the Windows client applies these
// itself; the Linux client hands them to libcurl).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct ProxyVariables {
    std::string http, https, no_proxy;  // "" when unset
};

// The variables, each from its upper-case name or else its lower-case one.
ProxyVariables proxy_variables_from(std::string (*lookup)(std::string_view name));

struct ProxyServer {
    std::string host_port;  // "host:port", the port 80 when the value has none
    std::string user, password;  // percent-decoded; empty when the value has none
};

// The parts of one variable's value ("[scheme://][user[:password]@]host[:port][/]");
// nothing when it names no host.
std::optional<ProxyServer> parse_proxy_value(std::string_view value);

// True when `host` (no port, brackets kept for IPv6) matches an entry of the
// NO_PROXY list: "*", an exact name or address, or a domain suffix at a dot
// ("example.com" and ".example.com" both match "a.example.com"). Entries may
// carry a port, which is ignored; names compare without regard to case.
bool no_proxy_matches(std::string_view no_proxy, std::string_view host);

// The proxy for an address of `scheme` ("http" or "https") on `host`, or
// nothing for a direct connection: loopback hosts and NO_PROXY matches go
// direct, as does a scheme whose variable is empty.
std::optional<ProxyServer> proxy_for(const ProxyVariables& vars, std::string_view scheme,
                                     std::string_view host);

}  // namespace vt
