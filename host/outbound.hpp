// The outbound policy, the same on every platform: redirects are followed
// here, one hop at a time, at most the redirect limit of them and all within
// one deadline for the whole exchange, to http and https addresses only.
// Every hop takes the proxy chosen for its own address and is checked against
// it: through an HTTP proxy or a SOCKS proxy that resolves names (socks5h,
// socks4a), the host it names against the name rule; through a SOCKS proxy
// that is handed an address (socks4, socks5), that address, resolved and
// checked here; direct, every address it connects to, which only the platform
// client sees. The platform client (libcurl, WinHTTP) does one hop at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address_rule.hpp"
#include "fetch.hpp"
#include "platform/sockets.hpp"
#include "proxy_value.hpp"

namespace vt {

// What the policy reads of an address, as the platform client itself reads it.
struct AddressParts {
    std::string scheme;      // lower case
    std::string host;        // IPv6 in brackets
    std::uint16_t port = 0;  // the scheme's when the address names none
};

// One hop, as the policy hands it to the platform client.
struct Hop {
    std::string address;
    std::optional<ProxyServer> proxy;  // nothing: direct
    // Through socks4 or socks5: the address (a URL host) the proxy is asked
    // to connect to, in place of the name; checked here.
    std::string pinned;
    // Direct: every address the hop connects to must be one this rule
    // allows. Null through a proxy (the sockets go to the proxy).
    const AddressRule* connect_rule = nullptr;
    std::chrono::steady_clock::time_point deadline;  // of the whole exchange
    Validators validators{};  // sent as If-None-Match / If-Modified-Since when set
};

// The platform's part: one GET to one server, no redirect followed.
class HopClient {
public:
    virtual ~HopClient() = default;
    // The parts of an address; nothing when the client cannot read it.
    virtual std::optional<AddressParts> parts(const std::string& address) const = 0;
    // The proxy value for an address, "" to go direct.
    virtual std::string proxy_for(const std::string& address, const AddressParts& parts) = 0;
    // Whether the client speaks to a proxy of this (lower-case) scheme.
    virtual bool speaks_proxy(std::string_view scheme) const = 0;
    // The addresses a host resolves to here; by default the system resolver's.
    virtual std::vector<Endpoint> resolve(std::string_view host, std::uint16_t port, bool ipv4_only) const {
        return resolve_host(host, port, ipv4_only);
    }
    // One exchange. A 200 gives the body, Content-Type, ETag and
    // Last-Modified; any other status gives `status`, the error "status N",
    // Retry-After, Location, ETag and Last-Modified as sent; a failure on the
    // way gives the error and what body had arrived.
    virtual FetchResult hop(const Hop& hop) = 0;
};

// The request header lines ("If-None-Match: ...", "If-Modified-Since: ...")
// that a hop sends for the validators; a value with a control character
// (which would end the line early) is not sent.
std::vector<std::string> condition_lines(const Validators& validators);

// The Fetcher of every platform: the policy around the platform's hops.
class Outbound final : public Fetcher {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    Outbound(const Settings& settings, std::unique_ptr<HopClient> client, Now now = std::chrono::steady_clock::now);

    FetchResult fetch(const std::string& address) override;
    // A 304 to validators sent is a success without a body (not_modified).
    FetchResult fetch_if(const std::string& address, const Validators& validators) override;

private:
    // The proxy of one hop and its check; "" when the hop may go, else why not.
    std::string route(const std::string& address, const AddressParts& parts, Hop& hop);

    const AddressRule rule_;
    const std::chrono::seconds timeout_;
    const std::int64_t redirect_limit_;
    const std::unique_ptr<HopClient> client_;
    const Now now_;
};

// The platform's client, built from the user agent, body limit, proxy
// settings and trust anchors of `settings`.
std::unique_ptr<HopClient> make_hop_client(const Settings& settings);

}  // namespace vt
