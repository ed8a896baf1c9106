// Which proxy one request takes when the system's proxy settings count
// besides the environment's (on Windows): any proxy variable set means the
// environment alone decides (ProxyConfig, fetch.hpp); else the user's system
// settings do: automatic detection or a configuration script (the platform
// asks them), or a static proxy list with its bypass list. Loopback is
// always reached directly.
#pragma once

#include <string>
#include <string_view>

#include "fetch.hpp"

namespace vt {

// The user's system proxy settings, as the platform reports them.
struct SystemProxySettings {
    bool auto_detect = false;     // look for a configuration script on the network
    std::string auto_config_url;  // a configuration script's address; "" for none
    // "host:port" for every scheme, or per scheme "http=host:port;https=host:port";
    // entries separated by ';' or blanks, each a proxy value (proxy_value.hpp).
    std::string proxy;
    // Hosts reached directly: entries separated by ';', ',' or blanks, '*' as a
    // wildcard ("*.example.org", "10.*"), "<local>" for names without a dot.
    std::string bypass;
};

// Where one request goes.
struct ProxyRoute {
    enum class Kind {
        direct,
        proxy,      // through `proxy`, a proxy value
        automatic,  // ask the script or detection; where that fails, take static_proxy_for
    };
    Kind kind = Kind::direct;
    std::string proxy;

    bool operator==(const ProxyRoute&) const = default;
};

// The route of a request to scheme://host (host without port, IPv6 in brackets).
ProxyRoute choose_proxy(const ProxyConfig& environment, const SystemProxySettings& system,
                        std::string_view scheme, std::string_view host);

// The proxy value a static proxy list and bypass list give scheme://host; ""
// to go direct. Also reads the lists a configuration script's answer gives.
std::string static_proxy_for(std::string_view list, std::string_view bypass, std::string_view scheme,
                             std::string_view host);

}  // namespace vt
