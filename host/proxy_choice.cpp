// NO_PROXY matching and the parsing of a proxy variable's value.
#include "proxy_choice.hpp"

#include <cctype>
#include <cstdio>

namespace vt {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "name:port" or "[v6]:port" without its port.
std::string_view without_port(std::string_view entry) {
    if (!entry.empty() && entry.front() == '[') {
        auto close = entry.find(']');
        return close == std::string_view::npos ? entry : entry.substr(0, close + 1);
    }
    auto colon = entry.find(':');
    // More than one colon: a bare IPv6 address, no port.
    if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos)
        return entry.substr(0, colon);
    return entry;
}

bool is_loopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    unsigned a, b, c, d;
    char tail;
    std::string h(host);
    return std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 &&
           b < 256 && c < 256 && d < 256;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<ProxyServer> parse_proxy_value(std::string_view value) {
    value = trim(value);
    if (auto scheme = value.find("://"); scheme != std::string_view::npos) value.remove_prefix(scheme + 3);
    if (auto slash = value.find('/'); slash != std::string_view::npos) value = value.substr(0, slash);
    ProxyServer server;
    if (auto at = value.rfind('@'); at != std::string_view::npos) {
        std::string_view info = value.substr(0, at);
        auto colon = info.find(':');
        server.user = percent_decode(info.substr(0, colon));
        if (colon != std::string_view::npos) server.password = percent_decode(info.substr(colon + 1));
        value.remove_prefix(at + 1);
    }
    if (value.empty()) return std::nullopt;
    bool has_port = value.front() == '[' ? value.find("]:") != std::string_view::npos
                                         : value.find(':') != std::string_view::npos;
    server.host_port = std::string(value) + (has_port ? "" : ":80");
    return server;
}

ProxyVariables proxy_variables_from(std::string (*lookup)(std::string_view name)) {
    auto either = [&](std::string_view upper, std::string_view low) {
        std::string v = lookup(upper);
        return v.empty() ? lookup(low) : v;
    };
    return {either("HTTP_PROXY", "http_proxy"), either("HTTPS_PROXY", "https_proxy"),
            either("NO_PROXY", "no_proxy")};
}

bool no_proxy_matches(std::string_view no_proxy, std::string_view host) {
    const std::string h = lower(host);
    while (!no_proxy.empty()) {
        auto comma = no_proxy.find(',');
        std::string_view entry = trim(no_proxy.substr(0, comma));
        no_proxy = comma == std::string_view::npos ? std::string_view{} : no_proxy.substr(comma + 1);
        if (entry == "*") return true;
        std::string e = lower(without_port(entry));
        if (!e.empty() && e.front() == '.') e.erase(0, 1);
        if (e.empty()) continue;
        if (h == e) return true;
        if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
            h[h.size() - e.size() - 1] == '.')
            return true;
    }
    return false;
}

std::optional<ProxyServer> proxy_for(const ProxyVariables& vars, std::string_view scheme,
                                     std::string_view host) {
    if (is_loopback(lower(host)) || no_proxy_matches(vars.no_proxy, host)) return std::nullopt;
    const std::string& value = lower(scheme) == "https" ? vars.https : vars.http;
    if (trim(value).empty()) return std::nullopt;
    return parse_proxy_value(value);
}

}  // namespace vt
