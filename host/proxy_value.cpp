// The parsing of a proxy variable's value.
#include "proxy_value.hpp"

#include "text.hpp"

namespace vt {
namespace {

// No blank or control character (a host never has one).
bool plain_text(std::string_view s) {
    // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters where
    // char is signed.
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

// Digits of 1 to 65535, or nothing.
bool is_port(std::string_view s) {
    // Empty stands for "no port given"; parse_proxy_value refuses a colon with nothing behind it
    // before calling this.
    if (s.empty()) return true;
    // At most five digits keep value below 100000, so the sum cannot overflow.
    if (s.size() > 5) return false;
    unsigned value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Expects the scheme in lower case. The prefix test covers socks4 and socks5 alike, and any
// unknown scheme gets port 80.
const char* default_port(const std::string& scheme) {
    if (scheme == "https") return ":443";
    if (scheme.starts_with("socks")) return ":1080";
    return ":80";
}

}  // namespace

std::optional<ProxyServer> parse_proxy_value(std::string_view value) {
    value = trim(value, " \t\n\v\f\r");
    ProxyServer server;
    server.scheme = "http";
    if (auto scheme = value.find("://"); scheme != std::string_view::npos) {
        server.scheme = lower(value.substr(0, scheme));
        value.remove_prefix(scheme + 3);
    }
    // Cut before the '@' is looked for, so an '@' in a path is not read as the end of credentials.
    // A slash in a password has to be percent-encoded.
    if (auto slash = value.find('/'); slash != std::string_view::npos) value = value.substr(0, slash);
    // The last '@' ends the credentials and the first colon splits them: "u:p@x@h:1" gives user
    // "u", password "p@x" and server "h:1".
    if (auto at = value.rfind('@'); at != std::string_view::npos) {
        std::string_view info = value.substr(0, at);
        auto colon = info.find(':');
        server.user = percent_decode_lenient(info.substr(0, colon));
        if (colon != std::string_view::npos) server.password = percent_decode_lenient(info.substr(colon + 1));
        value.remove_prefix(at + 1);
    }
    // The host (an IPv6 one in brackets) and the port, if any.
    std::string_view host = value, port;
    if (!value.empty() && value.front() == '[') {
        auto close = value.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = value.substr(0, close + 1);
        std::string_view rest = value.substr(close + 1);
        // Behind the bracket there may be nothing, or a colon with at least one character.
        if (!rest.empty() && (rest.front() != ':' || rest.size() == 1)) return std::nullopt;
        port = rest.empty() ? rest : rest.substr(1);
        if (host.size() == 2) return std::nullopt;
    } else if (auto colon = value.rfind(':'); colon != std::string_view::npos) {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (host.empty() || !plain_text(value) || !is_port(port)) return std::nullopt;
    // value is already free of scheme, credentials and path; with scheme https, "p.example"
    // becomes "p.example:443".
    server.host_port = std::string(value) + (port.empty() ? default_port(server.scheme) : "");
    return server;
}

}  // namespace vt
