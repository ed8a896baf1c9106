// The parts of an outgoing proxy's address, for clients that take the proxy
// server and its credentials separately (the Windows client). Which proxy an
// address goes through is ProxyConfig's choice (fetch.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct ProxyServer {
    std::string host_port;  // "host:port", the port 80 when the value has none
    std::string user, password;  // percent-decoded; empty when the value has none
};

// The parts of one variable's value ("[scheme://][user[:password]@]host[:port][/]");
// nothing when it names no host.
std::optional<ProxyServer> parse_proxy_value(std::string_view value);

}  // namespace vt
