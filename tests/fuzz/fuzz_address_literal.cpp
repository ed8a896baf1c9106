// Fuzz target, differential: the address-literal parser against the C
// library's own reading of addresses, the one the resolver uses. A host in
// brackets is an IPv6 address exactly when inet_pton reads the text inside
// up to a zone ("%...", which both leave aside); any other host is an IPv4
// address exactly when inet_aton reads it whole (after one final dot, which
// libcurl drops before it resolves); both must give the same bytes. Text
// with blanks or NULs is never an address (a host cannot carry them, and
// the resolver reads the whole text or nothing).
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "public_address.hpp"

namespace {

bool has_blank(std::string_view s) {
    for (unsigned char c : s)
        if (c == 0 || c == ' ' || (c >= '\t' && c <= '\r')) return true;
    return false;
}

std::optional<vt::AddressLiteral> reference(std::string_view host) {
    vt::AddressLiteral out;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        std::string inner(host.substr(1, host.size() - 2));
        inner = inner.substr(0, inner.find('%'));
        if (has_blank(inner) || inet_pton(AF_INET6, inner.c_str(), out.v6_bytes.data()) != 1) return std::nullopt;
        out.v6 = true;
        return out;
    }
    std::string text(host);
    if (!text.empty() && text.back() == '.') text.pop_back();
    in_addr a{};
    if (has_blank(text) || inet_aton(text.c_str(), &a) == 0) return std::nullopt;
    std::memcpy(out.v4_bytes.data(), &a, 4);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view host(reinterpret_cast<const char*>(data), size);
    auto ours = vt::address_literal(host);
    auto theirs = reference(host);
    if (ours.has_value() != theirs.has_value()) std::abort();
    if (!ours) return 0;
    if (ours->v6 != theirs->v6) std::abort();
    if (ours->v6 ? ours->v6_bytes != theirs->v6_bytes : ours->v4_bytes != theirs->v4_bytes) std::abort();
    return 0;
}
