// The redirect loop and the proxy and address checks of every hop.
#include "outbound.hpp"

#include "url_resolve.hpp"

namespace vt {
namespace {

// 304 is left out on purpose: it answers a conditional request and must reach the caller of
// fetch_if instead of being followed.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

FetchResult failure(std::string error) {
    FetchResult out;
    out.error = std::move(error);
    return out;
}

bool printable(std::string_view value) {
    // Read as unsigned, so bytes from 0x80 up pass instead of comparing as negative. An empty
    // value gives false, which is how an unset validator sends no line.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    return !value.empty();
}

}  // namespace

std::vector<std::string> condition_lines(const Validators& v) {
    std::vector<std::string> out;
    if (printable(v.etag)) out.push_back("If-None-Match: " + v.etag);
    if (printable(v.last_modified)) out.push_back("If-Modified-Since: " + v.last_modified);
    return out;
}

Outbound::Outbound(const Settings& s, std::unique_ptr<HopClient> client, Now now)
    : rule_(s),
      timeout_(s.fetch_timeout_seconds),
      redirect_limit_(s.fetch_redirect_limit),
      client_(std::move(client)),
      now_(std::move(now)) {}

FetchResult Outbound::fetch(const std::string& address) { return fetch_if(address, {}); }

FetchResult Outbound::fetch_if(const std::string& address, const Validators& validators) {
    // Taken once, before the first hop: redirects use up the same time and do not extend it.
    const auto deadline = now_() + timeout_;
    std::string current = address;
    for (std::int64_t hops = 0;; ++hops) {
        if (now_() >= deadline) return failure("timed out");
        auto parts = client_->parts(current);
        if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
            return failure(hops == 0 ? "not an http or https address" : "redirect to another scheme");
        Hop hop;
        hop.address = current;
        hop.deadline = deadline;
        hop.validators = validators;
        // Runs anew for each hop, since a redirect can lead to another host and so to another
        // proxy or a refused address. It also fills in the proxy, pinned address or connect rule
        // of `hop`.
        if (std::string refused = route(current, *parts, hop); !refused.empty()) return failure(refused);
        FetchResult got = client_->hop(hop);
        // The client reports a 304 as the error "status 304"; it becomes a success only if
        // validators were given, as otherwise the caller has no copy to keep using.
        if (got.status == 304 && validators.any()) {
            got.error.clear();
            got.not_modified = true;
        }
        // A redirect status without a Location ends here too, returned with the client's own
        // status and error.
        if (!is_redirect(got.status) || got.location.empty()) {
            got.location.clear();
            return got;
        }
        // Hops count from 0, so a limit of 2 allows three requests: hops 0 and 1 may redirect, and
        // a redirect from hop 2 fails.
        if (hops >= redirect_limit_) return failure("too many redirects");
        // Location may be relative, so it is resolved against the address that sent it, not the
        // first one.
        current = resolve_reference(current, got.location);
    }
}

std::string Outbound::route(const std::string& address, const AddressParts& parts, Hop& hop) {
    std::string chosen = client_->proxy_for(address, parts);
    if (chosen.empty()) {
        hop.connect_rule = &rule_;
        return {};
    }
    auto server = parse_proxy_value(chosen);
    if (!server) return "proxy value not understood";
    if (!client_->speaks_proxy(server->scheme)) return "proxy scheme " + server->scheme + " not supported";
    if (server->scheme == "socks4" || server->scheme == "socks5") {
        // The proxy is handed an address: exactly one checked here.
        for (const Endpoint& e : client_->resolve(parts.host, parts.port, server->scheme == "socks4")) {
            if (rule_.allows(e.address, e.port)) {
                hop.pinned = url_host(e.address);
                break;
            }
        }
        if (hop.pinned.empty()) return "refused address";
    } else if (!rule_.allows_named(parts.host, parts.port)) {
        // The proxy resolves the name: only the name itself can be checked.
        return "refused host";
    }
    // Moved last, because the checks above still read the scheme. `connect_rule` stays null on
    // this path.
    hop.proxy = std::move(server);
    return {};
}

std::unique_ptr<Fetcher> make_fetcher(const Settings& settings) {
    return std::make_unique<Outbound>(settings, make_hop_client(settings));
}

}  // namespace vt
