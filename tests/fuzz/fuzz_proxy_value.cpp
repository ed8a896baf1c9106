// Fuzz target: the parser of a proxy variable's value. Whatever the value, an
// accepted one names a host and a port, the credentials never end up in the
// server's address, the scheme is in lower case, and the address it gives
// reads back as the same server without credentials.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "proxy_value.hpp"

namespace {

// "host:port" with a host and a port of digits; an IPv6 host in brackets.
bool host_and_port(const std::string& hp) {
    std::size_t colon = hp.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hp.size()) return false;
    for (std::size_t i = colon + 1; i < hp.size(); ++i)
        if (hp[i] < '0' || hp[i] > '9') return false;
    if (hp.front() == '[' && hp[colon - 1] != ']') return false;
    for (unsigned char c : hp)
        if (c <= ' ' || c == 0x7f || c == '/' || c == '@') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view value(reinterpret_cast<const char*>(data), size);
    auto server = vt::parse_proxy_value(value);
    if (!server) return 0;
    if (!host_and_port(server->host_port)) std::abort();
    for (char c : server->scheme)
        if (c >= 'A' && c <= 'Z') std::abort();
    auto again = vt::parse_proxy_value(server->address());
    if (!again || again->scheme != server->scheme || again->host_port != server->host_port ||
        !again->user.empty() || !again->password.empty())
        std::abort();
    return 0;
}
