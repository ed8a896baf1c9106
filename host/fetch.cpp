// The platform-neutral part of the outbound client: which proxy a request uses.
#include "fetch.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "text.hpp"

namespace vt {
namespace {

std::string env_any(const char* upper_name, const char* lower_name) {
    for (const char* name : {upper_name, lower_name}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset, so the lower-case name is still tried.
        if (v && *v) return v;
    }
    return {};
}

// Expects the host in lower case and without a final dot; both callers see to that first.
bool is_loopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    auto v4 = dotted_quad(host, LeadingZeros::allowed);
    return v4 && (*v4 >> 24) == 127;
}

// One NO_PROXY entry against a host: "*", an IPv4 range a.b.c.d/n, or a name
// that matches itself and every name below it (a leading dot is optional).
// A port on the entry is ignored.
bool matches(std::string_view entry, const std::string& host) {
    if (entry == "*") return true;
    // An entry with a slash is settled in this block and never compared as a name, so a range
    // cannot match a host given by name.
    if (auto slash = entry.find('/'); slash != std::string_view::npos) {
        auto net = dotted_quad(entry.substr(0, slash), LeadingZeros::allowed);
        auto h = dotted_quad(host, LeadingZeros::allowed);
        std::string_view bits_text = entry.substr(slash + 1);
        if (!net || !h || bits_text.empty() || bits_text.size() > 2) return false;
        int bits = std::atoi(std::string(bits_text).c_str());
        if (bits < 0 || bits > 32) return false;
        std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (*net & mask) == (*h & mask);
    }
    // front() needs a non-empty entry, which proxy_for ensures. Brackets are told apart because
    // the colons inside them are no port: "[::1]:3128" is cut to "[::1]".
    if (entry.front() != '[') {
        if (auto colon = entry.rfind(':'); colon != std::string_view::npos) entry = entry.substr(0, colon);
    } else if (auto close = entry.find(']'); close != std::string_view::npos) {
        entry = entry.substr(0, close + 1);
    }
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) return false;
    if (host == entry) return true;
    return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool is_loopback_host(std::string_view host_in) {
    std::string host = lower(host_in);
    if (!host.empty() && host.back() == '.') host.pop_back();
    return is_loopback(host);
}

ProxyConfig ProxyConfig::from_environment() {
    return {env_any("HTTP_PROXY", "http_proxy"), env_any("HTTPS_PROXY", "https_proxy"),
            env_any("NO_PROXY", "no_proxy")};
}

std::string ProxyConfig::proxy_for(std::string_view scheme, std::string_view host_in) const {
    // Any other scheme gets an empty string and so goes direct. The last branch makes the whole
    // expression a temporary, which the reference keeps alive until the function returns.
    const std::string& proxy = lower(scheme) == "https" ? https : lower(scheme) == "http" ? http : std::string();
    if (proxy.empty()) return {};
    std::string host = lower(host_in);
    if (!host.empty() && host.back() == '.') host.pop_back();
    // Loopback is decided before the list is read, so it goes direct even with NO_PROXY empty.
    if (host.empty() || is_loopback(host)) return {};
    std::string_view rest = no_proxy;
    while (!rest.empty()) {
        auto comma = rest.find(',');
        // Lower-cased like the host, so that the exact comparisons in `matches` ignore case.
        std::string entry = lower(trim(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (!entry.empty() && matches(entry, host)) return {};
    }
    return proxy;
}

}  // namespace vt
