// Reading --site, --listen and --public-host.
#include "command_line.hpp"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace vt {
namespace {

constexpr std::string_view usage =
    "usage: vantorel [--site --listen ADDRESS:PORT --public-host NAME [--public-host NAME...]]";

// Every rejection in apply_command_line passes through here, so the usage text follows each one on
// a line of its own.
std::string problem(const std::string& what) { return what + "\n" + std::string(usage); }

// The address is kept without its brackets; site_listen_failed_message puts them back around an
// IPv6 one.
struct Listen {
    std::string address;
    std::uint16_t port = 0;
};

// "192.0.2.1:8080" or "[2001:db8::1]:8080": an address literal and a port 1..65535.
std::optional<Listen> parse_listen(std::string_view text) {
    // The last colon is the one before the port, as an IPv6 address has colons of its own:
    // "[2001:db8::1]:8080" splits into "[2001:db8::1]" and "8080".
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon), port_text = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        boost::system::error_code ec;
        auto a = boost::asio::ip::make_address(std::string(host), ec);
        if (ec || !a.is_v6()) return std::nullopt;
    } else {
        boost::system::error_code ec;
        auto a = boost::asio::ip::make_address(std::string(host), ec);
        // Without brackets only IPv4 will do. "::1:80" splits into "::1" and "80", and is refused
        // here because the address is IPv6; a name such as "localhost" fails too, since
        // make_address parses literals and looks nothing up.
        if (ec || !a.is_v4()) return std::nullopt;
    }
    unsigned port = 0;
    // from_chars stops at the first character that is not a digit, so "80x" parses as 80 but
    // leaves `end` short of the text's end. 70000 fits in `unsigned` and falls to the range test;
    // a number too big even for that sets `err`.
    auto [end, err] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port_text.empty() || err != std::errc{} || end != port_text.data() + port_text.size() || port < 1 ||
        port > 65535)
        return std::nullopt;
    return Listen{std::string(host), static_cast<std::uint16_t>(port)};
}

// A Host value as a reverse proxy passes it on: a name or address, and a port
// when the site is not on its scheme's own; letters, digits, "-", ".", ":",
// "[" and "]" only.
bool is_host_value(std::string_view name) {
    // Only the length and the characters are judged, not the shape of the name; an accepted value
    // is stored as typed, its case and port included.
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> apply_command_line(const std::vector<std::string>& args, Settings& settings) {
    if (args.empty()) return std::nullopt;
    // Everything is gathered in locals and copied to `settings` after the last check, so an error
    // halfway through leaves no partial change.
    bool site = false;
    std::optional<Listen> listen;
    std::vector<std::string> hosts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--site") {
            site = true;
            continue;
        }
        if (a != "--listen" && a != "--public-host") return problem("unknown argument: " + a);
        if (i + 1 == args.size()) return problem(a + " needs a value");
        // The value is consumed whatever it looks like: in "--listen --site" the second word is
        // taken as the address and refused for want of a colon. The test above keeps the index in
        // range.
        const std::string& value = args[++i];
        if (a == "--listen") {
            if (listen) return problem("--listen given twice");
            listen = parse_listen(value);
            if (!listen) return problem("--listen needs ADDRESS:PORT (an IP address and a port 1-65535): " + value);
        } else {
            if (!is_host_value(value)) return problem("--public-host needs a host name: " + value);
            hosts.push_back(value);
        }
    }
    // These checks wait until all arguments are read, so the options may come in any order. With
    // no --site, at least one of the other two was given, which is why the message names them.
    if (!site) return problem("--listen and --public-host go with --site");
    if (!listen) return problem("--site needs --listen ADDRESS:PORT");
    if (hosts.empty()) return problem("--site needs at least one --public-host NAME");
    settings.site = true;
    settings.listen_address = listen->address;
    settings.listen_port = listen->port;
    settings.public_hosts = std::move(hosts);
    return std::nullopt;
}

std::string site_listen_failed_message(const Settings& settings, const std::string& reason) {
    // A colon occurs only in an IPv6 literal here, since the port is stored apart: "::1" with port
    // 8080 is shown as "[::1]:8080".
    std::string address = settings.listen_address.find(':') == std::string::npos
                              ? settings.listen_address
                              : "[" + settings.listen_address + "]";
    return "Vantorel cannot listen on " + address + ":" + std::to_string(settings.listen_port) + ": " + reason;
}

}  // namespace vt
