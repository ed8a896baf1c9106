// The choice between the environment's proxies, the system's and none.
#include "proxy_choice.hpp"

#include <vector>

#include "text.hpp"

namespace vt {
namespace {

// Non-empty pieces of a list split at any of the separators.
std::vector<std::string_view> split(std::string_view list, std::string_view separators) {
    // The pieces are views into the caller's text, so that text must outlive them.
    std::vector<std::string_view> out;
    while (!list.empty()) {
        auto end = list.find_first_of(separators);
        // A separator at the very start (leading or doubled) gives end 0 and adds no piece;
        // without a separator, substr takes the whole rest.
        if (end != 0) out.push_back(list.substr(0, end));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return out;
}

// A pattern with '*' for any run of characters, against the whole text.
bool wildcard(std::string_view pattern, std::string_view text) {
    // Only the last '*' met is ever retried: star is its position, resume the place in the text
    // where its run currently ends.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p, ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching restarts behind it.
            // "*.example.org" against "a.example.org" fails on 'a', moves resume to 1, then
            // matches to the end.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// One bypass entry against a lower-case host: "<local>", or a host pattern
// with an optional scheme in front and port behind (both ignored).
bool bypassed_by(std::string entry, const std::string& host) {
    entry = lower(entry);
    // An IPv6 literal has no dot either, so the bracket test keeps it from passing as a local
    // name. front() needs a non-empty host, which static_proxy_for ensures.
    if (entry == "<local>") return host.find('.') == std::string::npos && host.front() != '[';
    if (auto scheme = entry.find("://"); scheme != std::string::npos) entry.erase(0, scheme + 3);
    // Only digits after the last colon count as a port, and a ']' behind it means the colon is
    // part of an IPv6 address: "[::1]" stays whole, "[::1]:8080" loses ":8080".
    auto colon = entry.rfind(':');
    if (colon != std::string::npos && entry.find(']', colon) == std::string::npos &&
        entry.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        entry.erase(colon);
    return !entry.empty() && wildcard(entry, host);
}

}  // namespace

std::string static_proxy_for(std::string_view list, std::string_view bypass, std::string_view scheme,
                             std::string_view host_in) {
    std::string host = lower(host_in);
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty()) return {};
    // The bypass list comes first: one matching entry means direct, whatever the proxy list holds.
    for (auto entry : split(bypass, "; \t\r\n,"))
        if (bypassed_by(std::string(entry), host)) return {};
    const std::string want = lower(scheme);
    std::string for_scheme, for_all, socks;
    for (auto entry : split(list, "; \t\r\n")) {
        auto eq = entry.find('=');
        auto scheme_mark = entry.find("://");
        // An '=' behind "://" is part of the address, not a key, so such an entry counts for every
        // scheme. The first entry of each sort wins.
        if (eq == std::string_view::npos || (scheme_mark != std::string_view::npos && scheme_mark < eq)) {
            if (for_all.empty()) for_all = entry;
            continue;
        }
        std::string key = lower(entry.substr(0, eq));
        std::string_view value = entry.substr(eq + 1);
        if (value.empty()) continue;
        if (key == want && for_scheme.empty()) for_scheme = value;
        // A SOCKS server for the schemes that have no proxy of their own.
        if (key == "socks" && socks.empty())
            socks = value.find("://") == std::string_view::npos ? "socks4://" + std::string(value) : std::string(value);
    }
    if (!for_scheme.empty()) return for_scheme;
    if (!for_all.empty()) return for_all;
    return socks;
}

ProxyRoute choose_proxy(const ProxyConfig& environment, const SystemProxySettings& system, std::string_view scheme,
                        std::string_view host) {
    // Tested before either source of settings, so no variable or system proxy can capture loopback
    // requests.
    if (is_loopback_host(host)) return {};
    // no_proxy alone is enough to shut out the system settings; the request then goes direct if
    // proxy_for finds nothing.
    if (!environment.http.empty() || !environment.https.empty() || !environment.no_proxy.empty()) {
        std::string proxy = environment.proxy_for(scheme, host);
        if (proxy.empty()) return {};
        return {ProxyRoute::Kind::proxy, proxy};
    }
    // Automatic settings go ahead of a static list, which is not read here even when it is filled
    // in.
    if (system.auto_detect || !system.auto_config_url.empty()) return {ProxyRoute::Kind::automatic, {}};
    std::string proxy = static_proxy_for(system.proxy, system.bypass, scheme, host);
    if (proxy.empty()) return {};
    return {ProxyRoute::Kind::proxy, proxy};
}

}  // namespace vt
