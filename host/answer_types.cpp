// The Content-Type of a proxied answer and the inert-answer headers.
#include "answer_types.hpp"

#include "text.hpp"

namespace vt {
namespace {

// The media type of a Content-Type value: before any ";", trimmed, lower case.
std::string media_type(std::string_view value) {
    return lower(trim(value.substr(0, value.find(';'))));
}

// A value that could end a header line or smuggle another one is never sent as it is.
bool plain_header_text(std::string_view value) {
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string served_type(std::string_view upstream_type, std::span<const std::string_view> allowed) {
    if (upstream_type.empty()) return "application/octet-stream";
    std::string media = media_type(upstream_type);
    for (std::string_view t : allowed)
        if (media == t) return plain_header_text(upstream_type) ? std::string(upstream_type) : std::string(t);
    return allowed.empty() ? "application/octet-stream" : std::string(allowed.front());
}

void make_inert(Response& res) {
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Content-Security-Policy", "sandbox; default-src 'none'");
}

}  // namespace vt
