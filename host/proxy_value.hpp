// The parts of an outgoing proxy's address, for clients that take the proxy
// server, its scheme and its credentials separately. Which proxy an address
// goes through is ProxyConfig's choice (fetch.hpp) or the system's
// (proxy_choice.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct ProxyServer {
    std::string scheme;     // lower case; "http" when the value has none
    std::string host_port;  // "host:port"; without a port, the scheme's (http 80, https 443, socks 1080)
    std::string user, password;  // percent-decoded; empty when the value has none

    // "scheme://host:port", without the credentials.
    std::string address() const { return scheme + "://" + host_port; }
};

// The parts of one variable's value ("[scheme://][user[:password]@]host[:port][/]");
// nothing when it names no host or a malformed one (an unclosed bracket, a
// blank or control character, a port other than 1 to 65535).
std::optional<ProxyServer> parse_proxy_value(std::string_view value);

}  // namespace vt
