// The connection rule: public addresses, and the settings' own source bases.
#include "address_rule.hpp"

namespace vt {

bool split_base(std::string_view address, HostPort& out) {
    auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return false;
    std::string_view scheme = address.substr(0, scheme_end);
    std::string_view rest = address.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    std::string_view host = rest, port;
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = rest.substr(0, close + 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return false;
            port = rest.substr(close + 2);
        }
    } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host.empty()) return false;
    unsigned value = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
    if (!port.empty()) {
        value = 0;
        for (char c : port) {
            // Testing value before multiplying keeps long digit runs from wrapping: 999990 fails
            // here at its last digit, while 99999 passes the loop and fails the range check below.
            if (c < '0' || c > '9' || value > 65535) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
    }
    if (value == 0 || value > 65535) return false;
    out.host = std::string(host);
    out.port = static_cast<std::uint16_t>(value);
    return true;
}

AddressRule::AddressRule(const Settings& s) {
    std::vector<std::string> bases = s.upstream.each();
    bases.push_back(s.site_base_address);
    for (const std::string& base : bases) {
        HostPort hp;
        if (!split_base(base, hp)) continue;
        if (auto literal = address_literal(hp.host)) exceptions_.push_back({*literal, hp.port});
    }
}

bool AddressRule::allows(const AddressLiteral& a, std::uint16_t port) const {
    for (const Exception& e : exceptions_) {
        if (e.port != port || e.address.v6 != a.v6) continue;
        if (a.v6 ? e.address.v6_bytes == a.v6_bytes : e.address.v4_bytes == a.v4_bytes) return true;
    }
    return a.v6 ? is_public(a.v6_bytes) : is_public(a.v4_bytes);
}

bool AddressRule::allows_named(std::string_view host, std::uint16_t port) const {
    if (!is_refused_host(host)) return true;
    // A refused host gets through only as an address literal that allows accepts, so a refused
    // name cannot match an exception.
    auto literal = address_literal(host);
    return literal && allows(*literal, port);
}

}  // namespace vt
