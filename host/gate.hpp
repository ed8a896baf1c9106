// The request gate: the one handler of the server. Checks Host and Origin,
// touches the last-seen clock, keeps pages of other sites away from the
// endpoints and dispatches on the decoded path through the fixed route
// table, once per request. Shares only the clock (atomic) and the read-only tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "answer.hpp"
#include "assets.hpp"
#include "clock.hpp"
#include "http_types.hpp"
#include "proxy.hpp"
#include "settings.hpp"

namespace vt {

// The Host check: the request's host exactly the accepted host, byte for byte.
bool host_allowed(std::string_view host, std::string_view accepted_host);

// The Host check of site mode: exactly one of the public host names, byte for byte.
bool public_host_allowed(std::string_view host, const std::vector<std::string>& public_hosts);

// The origin of a site-mode page: the scheme that the reverse proxy names in
// X-Forwarded-Proto ("https" or "http"; "http" without the header) and the
// request's Host; empty for any other scheme, which no page can have.
std::string forwarded_origin(std::string_view forwarded_proto, std::string_view host);

// The Origin check: no Origin, an empty one, or exactly the accepted origin.
bool origin_allowed(std::string_view first_origin, std::string_view accepted_origin);

// The Fetch Metadata check on one Sec-Fetch-Site value: false when the
// browser says a page of another site made the request ("cross-site" or
// "same-site", tokens compared exactly, in any member of a list);
// "same-origin", "none" and anything else pass. Browsers set the header
// themselves; pages cannot.
bool fetch_site_allowed(std::string_view sec_fetch_site);

// The upstream work a request still needs once the gate has decided it: a
// proxy miss (its target and the copy found) or the bell inventory.
struct BellsRequest {};
using UpstreamWork = std::variant<ProxyMiss, BellsRequest>;

class Gate {
public:
    // upstream may be null in tests that do not exercise routes 2 and 3.
    Gate(const Settings& settings, LastSeenClock& clock, const AssetTree& tree,
         Upstream* upstream);

    // Check and route the request in one pass, never waiting on the disk or
    // the network: answers in `res` and returns nothing, or returns the
    // upstream work still to do, `res` untouched, for finish() off the I/O threads.
    std::optional<UpstreamWork> decide(const Request& req, Response& res);
    // Do the work a decision left: answers through `done`, at once or once a
    // fetch lands or a stale copy's wait ends (on another thread). Reads the
    // bell file; never waits on the network.
    void finish(const Request& req, UpstreamWork work, Answer done);
    // Both, waiting for the answer on this thread.
    void handle(const Request& req, Response& res);

private:
    void route(const Request& req, Response& res, std::string_view path, std::string_view raw_path,
               std::string_view query);

    // The Host and Origin checks, in the desktop program's form or site mode's.
    bool host_allowed_here(std::string_view host) const;
    std::string origin_here(const Request& req, std::string_view host) const;

    const Settings& settings_;
    const std::string accepted_host_;    // from settings, computed once
    const std::string accepted_origin_;
    LastSeenClock& clock_;
    const AssetTree& tree_;
    Upstream* upstream_;
};

}  // namespace vt
