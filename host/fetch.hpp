// The outbound fetcher: one GET of an address the host built itself, with the
// product's user agent, the whole-exchange time limit, the body limit and
// status 200 as the only success. Every outbound request goes through here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "settings.hpp"

namespace vt {

// Result of one fetch, and of one hop of it (outbound.hpp). On failure
// `error` says why and callers read only `status` and `retry_after` besides;
// on success `body` holds the decoded body (cut at the body limit) and `typ`
// the first Content-Type value as sent, or "" when there was none.
struct FetchResult {
    std::string body;
    std::string typ;
    std::string error;
    int status = 0;  // the upstream's status when it answered one other than 200
    std::string retry_after{};  // that answer's Retry-After value as sent, or ""
    std::string location{};     // a hop's Location as sent, for the redirect policy; "" from a fetch
    // The answer's validators as sent ("" when absent), of a 200 or a 304.
    std::string etag{};
    std::string last_modified{};
    // A 304 to a conditional fetch: the copy the validators came from is
    // still good; no body. Counts as success.
    bool not_modified = false;

    bool ok() const { return error.empty(); }
};

// The validators of a copy at hand, sent as If-None-Match and
// If-Modified-Since so that the source can answer 304 instead of the body.
struct Validators {
    std::string etag;
    std::string last_modified;

    bool any() const { return !etag.empty() || !last_modified.empty(); }
};

// The outbound client. One per process, shared by every request task;
// implementations are safe for concurrent calls and reuse connections.
class Fetcher {
public:
    virtual ~Fetcher() = default;
    // One GET, no retry. Blocks the calling thread until done or timed out.
    virtual FetchResult fetch(const std::string& address) = 0;
    // The same, conditional on the validators of a copy at hand; a client
    // that cannot send them fetches the whole answer.
    virtual FetchResult fetch_if(const std::string& address, const Validators&) { return fetch(address); }
};

// Outgoing proxy servers, from HTTP_PROXY, HTTPS_PROXY and NO_PROXY (the
// upper-case name first, then the lower-case one) and from nowhere else.
struct ProxyConfig {
    std::string http;      // proxy for http:// addresses, "" for none
    std::string https;     // proxy for https:// addresses, "" for none
    std::string no_proxy;  // comma-separated hosts, domains, IPv4 ranges or "*"

    static ProxyConfig from_environment();
    // The proxy to use for scheme://host (host without port; IPv6 in
    // brackets), or "" to go direct: loopback hosts and NO_PROXY matches.
    std::string proxy_for(std::string_view scheme, std::string_view host) const;
};

// Whether a host (without port; IPv6 in brackets; any case, a final dot
// allowed) is this machine: "localhost", 127.0.0.0/8 or [::1]. Requests to
// it never go through a proxy.
bool is_loopback_host(std::string_view host);

// The outbound client: the redirect and proxy policy of outbound.hpp around
// the platform's hops (libcurl on Linux, WinHTTP on Windows), built from the
// user agent, limits, proxy settings and trust anchors of `settings`. Every
// hop connects only where AddressRule (address_rule.hpp) allows, checked
// against the proxy that hop itself takes.
std::unique_ptr<Fetcher> make_fetcher(const Settings& settings);

}  // namespace vt
