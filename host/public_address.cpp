// The public-address rule and the parsing of address literals.
#include "public_address.hpp"

#include <string>

#include "text.hpp"

namespace vt {
namespace {

std::uint32_t word(const Ipv4& a) {
    return std::uint32_t{a[0]} << 24 | std::uint32_t{a[1]} << 16 | std::uint32_t{a[2]} << 8 | a[3];
}

bool in(std::uint32_t v, std::uint32_t net, int bits) {
    std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (v & mask) == net;
}

Ipv4 tail_v4(const Ipv6& a, std::size_t at) { return {a[at], a[at + 1], a[at + 2], a[at + 3]}; }

// Looks at the bytes from `from` up to but not including `to`.
bool all_zero(const Ipv6& a, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (a[i] != 0) return false;
    return true;
}

// One part of a resolver-style IPv4 literal: decimal, 0-led octal or 0x hex.
std::optional<std::uint64_t> v4_part(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    // A lone "0" fails the size tests and is read as decimal, while "010" is octal 8.
    if (s.size() > 1 && s[0] == '0' && lower(s[1]) == 'x') base = 16, s.remove_prefix(2);
    else if (s.size() > 1 && s[0] == '0') base = 8, s.remove_prefix(1);
    if (s.empty()) return base == 16 ? std::nullopt : std::optional<std::uint64_t>(0);
    std::uint64_t v = 0;
    for (char c : s) {
        int d = hex_value(c);
        // Digits beyond the base refuse the part, such as the 8 in "08". This is also how ordinary
        // names drop out.
        if (d < 0 || d >= base) return std::nullopt;
        v = v * base + d;
        // Checked after every digit, so v stays far below the 64-bit limit however long the text
        // is.
        if (v > 0xffffffffu) return std::nullopt;
    }
    return v;
}

std::optional<Ipv4> v4_literal(std::string_view s) {
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    std::uint64_t parts[4];
    int count = 0;
    while (true) {
        auto dot = s.find('.');
        // Tested before the store below: a fifth part would write past the array.
        if (count == 4) return std::nullopt;
        auto p = v4_part(s.substr(0, dot));
        if (!p) return std::nullopt;
        parts[count++] = *p;
        if (dot == std::string_view::npos) break;
        s.remove_prefix(dot + 1);
    }
    // The last part fills the bytes the others leave.
    std::uint64_t value = 0;
    // Each part but the last is one byte, placed from the top. "127.1" sets 0x7f000000 here, then
    // its last part fills the low 24 bits, giving 127.0.0.1.
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 255) return std::nullopt;
        value |= parts[i] << (8 * (3 - i));
    }
    // The largest last part: 255 after three others, 0xffff after two, 0xffffff after one.
    std::uint64_t room = count == 1 ? 0xffffffffu : (std::uint64_t{1} << (8 * (5 - count))) - 1;
    if (parts[count - 1] > room) return std::nullopt;
    value |= parts[count - 1];
    return Ipv4{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// IPv6 text (inside the brackets), with "::" and a dotted IPv4 tail; a zone is ignored.
std::optional<Ipv6> v6_literal(std::string_view s) {
    s = s.substr(0, s.find('%'));
    std::array<std::uint16_t, 8> groups{};
    // Groups before the "::" are counted in before and stored in groups, those behind it in after
    // and tail, because their final place is known only at the end.
    int before = 0, after = 0;
    std::array<std::uint16_t, 8> tail{};
    bool gap = false;
    // A leading "::" is taken here because the loop refuses an empty group.
    if (s.starts_with("::")) gap = true, s.remove_prefix(2);
    else if (!s.empty() && s.front() == ':') return std::nullopt;
    while (!s.empty()) {
        auto colon = s.find(':');
        std::string_view g = s.substr(0, colon);
        int& n = gap ? after : before;
        auto& out = gap ? tail : groups;
        if (g.find('.') != std::string_view::npos) {
            // A dotted quad in the last two groups, strictly decimal and
            // without leading zeros: the resolver does not read "01" here.
            if (colon != std::string_view::npos || before + after > 6) return std::nullopt;
            auto v = dotted_quad(g, LeadingZeros::refused);
            if (!v) return std::nullopt;
            out[n++] = static_cast<std::uint16_t>(*v >> 16);
            out[n++] = static_cast<std::uint16_t>(*v);
            s = {};
            break;
        }
        // The count is tested before the store, which keeps n inside the eight-element arrays.
        if (g.empty() || g.size() > 4 || before + after >= 8) return std::nullopt;
        unsigned x = 0;
        for (char c : g) {
            int d = hex_value(c);
            if (d < 0) return std::nullopt;
            x = x * 16 + static_cast<unsigned>(d);
        }
        out[n++] = static_cast<std::uint16_t>(x);
        if (colon == std::string_view::npos) break;
        s.remove_prefix(colon + 1);
        // A second colon right behind a group's own is the gap, allowed once. When the text ends
        // there, as in "1::", the loop ends with no groups behind the gap.
        if (!s.empty() && s.front() == ':') {
            if (gap) return std::nullopt;
            gap = true;
            s.remove_prefix(1);
        } else if (s.empty()) {
            return std::nullopt;  // a trailing single colon
        }
    }
    // A gap stands for at least one zero group, so at most seven may be written out; without one
    // there must be exactly eight.
    if (gap ? before + after > 7 : before != 8) return std::nullopt;
    // The groups behind the gap are moved to the end: in "2001:db8::1" the 1 lands in groups[7]
    // and the middle stays zero.
    for (int i = 0; i < after; ++i) groups[8 - after + i] = tail[i];
    Ipv6 out{};
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
    }
    return out;
}

}  // namespace

bool is_public(const Ipv4& a) {
    std::uint32_t v = word(a);
    static constexpr struct { std::uint32_t net; int bits; } refused[] = {
        {0x00000000, 8},   // "this network", unspecified
        {0x0a000000, 8},   // private
        {0x64400000, 10},  // carrier-grade NAT
        {0x7f000000, 8},   // loopback
        {0xa9fe0000, 16},  // link-local
        {0xac100000, 12},  // private
        {0xc0000000, 24},  // protocol assignments
        {0xc0000200, 24},  // documentation
        {0xc0586300, 24},  // 6to4 relay anycast
        {0xc0a80000, 16},  // private
        {0xc6120000, 15},  // benchmarking
        {0xc6336400, 24},  // documentation
        {0xcb007100, 24},  // documentation
        {0xe0000000, 4},   // multicast
        {0xf0000000, 4},   // reserved, and broadcast
    };
    // Whatever matches no row counts as public, so a further range to refuse needs its own row.
    for (auto r : refused)
        if (in(v, r.net, r.bits)) return false;
    return true;
}

bool is_public(const Ipv6& a) {
    // IPv4-mapped ::ffff:a.b.c.d, and the deprecated IPv4-compatible ::a.b.c.d.
    if (all_zero(a, 0, 10) && a[10] == 0xff && a[11] == 0xff) return is_public(tail_v4(a, 12));
    if (all_zero(a, 0, 12)) return false;  // ::, ::1 and the compatible forms
    // NAT64 64:ff9b::/96 carries an IPv4 address; 6to4 2002::/16 too.
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && all_zero(a, 4, 12))
        return is_public(tail_v4(a, 12));
    if (a[0] == 0x20 && a[1] == 0x02) return is_public(tail_v4(a, 2));
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && a[4] == 0 && a[5] == 1)
        return false;  // local-use NAT64 64:ff9b:1::/48
    if ((a[0] & 0xfe) == 0xfc) return false;                   // unique-local fc00::/7
    // The mask keeps the top two bits of the second byte, so fe80 up to febf match.
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return false;   // link-local fe80::/10
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0) return false;   // site-local fec0::/10
    if (a[0] == 0xff) return false;                             // multicast
    if (a[0] == 0x01 && all_zero(a, 1, 8)) return false;       // discard-only 100::/64
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) return false;  // documentation
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x00 && a[3] == 0x00) return false;  // Teredo
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x00 && (a[3] & 0xf0) == 0x10) return false;  // ORCHID
    return true;
}

// The brackets alone choose the family. Nothing is returned for a malformed literal as well as for
// a name, so a caller cannot tell the two apart.
std::optional<AddressLiteral> address_literal(std::string_view host) {
    AddressLiteral out;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        auto v6 = v6_literal(host.substr(1, host.size() - 2));
        if (!v6) return std::nullopt;
        out.v6 = true;
        out.v6_bytes = *v6;
        return out;
    }
    auto v4 = v4_literal(host);
    if (!v4) return std::nullopt;
    out.v4_bytes = *v4;
    return out;
}

bool is_refused_host(std::string_view host) {
    std::string h = lower(host);
    if (!h.empty() && h.back() == '.') h.pop_back();
    // The dot in the suffix keeps names such as "notlocalhost" out of the rule.
    if (h == "localhost" || h.ends_with(".localhost")) return true;
    auto literal = address_literal(h);
    // A name is not resolved here, so it passes whatever address it stands for.
    if (!literal) return false;
    return literal->v6 ? !is_public(literal->v6_bytes) : !is_public(literal->v4_bytes);
}

}  // namespace vt
