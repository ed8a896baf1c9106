// The platform-neutral part of the outbound client: which proxy a request uses.
#include "fetch.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace vt {
namespace {

// Picks the proxy for an outbound request from values read out of the environment.
// from_environment fills a ProxyConfig through env_any; proxy_for then selects by scheme, brings
// the host to lower case without a final dot, sends loopback hosts direct and tests the host
// against the NO_PROXY entries until one matches. The matching helpers compare bytes as they
// stand, so host and entry must both have passed through lower first.
std::string env_any(const char* upper, const char* lower) {
    for (const char* name : {upper, lower}) {
        const char* v = std::getenv(name);
        // A variable set to nothing counts as unset, so an empty HTTP_PROXY still lets http_proxy
        // be used.
        if (v && *v) return v;
    }
    return {};
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Dotted IPv4 text, strictly four decimal parts of 0..255.
std::optional<std::uint32_t> ipv4(std::string_view s) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (s.empty() || s.front() != '.') return std::nullopt;
            s.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned n = 0;
        // Reading up to four digits lets 0001 be seen as too long and rejected, while n stays at
        // 9999 at most.
        while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9')
            n = n * 10 + static_cast<unsigned>(s[digits++] - '0');
        if (digits == 0 || digits > 3 || n > 255) return std::nullopt;
        s.remove_prefix(digits);
        value = value << 8 | n;
    }
    if (!s.empty()) return std::nullopt;
    return value;
}

bool is_loopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    auto v4 = ipv4(host);
    return v4 && (*v4 >> 24) == 127;
}

// One NO_PROXY entry against a host: "*", an IPv4 range a.b.c.d/n, or a name
// that matches itself and every name below it (a leading dot is optional).
// A port on the entry is ignored.
bool matches(std::string_view entry, const std::string& host) {
    if (entry == "*") return true;
    if (auto slash = entry.find('/'); slash != std::string_view::npos) {
        auto net = ipv4(entry.substr(0, slash));
        auto h = ipv4(host);
        std::string_view bits_text = entry.substr(slash + 1);
        if (!net || !h || bits_text.empty() || bits_text.size() > 2) return false;
        int bits = std::atoi(std::string(bits_text).c_str());
        if (bits < 0 || bits > 32) return false;
        std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (*net & mask) == (*h & mask);
    }
    // front() relies on proxy_for passing no empty entry. A bracketed IPv6 entry is cut after its
    // bracket instead, since its inner colons separate no port.
    if (entry.front() != '[') {
        if (auto colon = entry.rfind(':'); colon != std::string_view::npos) entry = entry.substr(0, colon);
    } else if (auto close = entry.find(']'); close != std::string_view::npos) {
        entry = entry.substr(0, close + 1);
    }
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) return false;
    if (host == entry) return true;
    return host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
           host[host.size() - entry.size() - 1] == '.';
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
    // The temporary in the last branch makes the whole expression a new string, whose life the
    // reference extends. Other schemes get an empty proxy and go direct.
    const std::string& proxy = lower(scheme) == "https" ? https : lower(scheme) == "http" ? http : std::string();
    if (proxy.empty()) return {};
    std::string host = lower(host_in);
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || is_loopback(host)) return {};
    std::string_view rest = no_proxy;
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string entry = lower(trim(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (!entry.empty() && matches(entry, host)) return {};
    }
    return proxy;
}

}  // namespace vt
