// The 403 page for the local name.
#include "wrong_address.hpp"

#include <string>

#include "text.hpp"

namespace vt {

// Recognises a Host value that is localhost with the listening port and answers it with a complete
// 403 page linking to the configured address. `wrong_address_reply` asks `is_local_name_host`
// before it touches the response, so a false result leaves the reply to the caller. A host without
// a port does not match.
bool is_local_name_host(std::string_view host, const Settings& settings) {
    auto colon = host.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = host.substr(0, colon), port = host.substr(colon + 1);
    // Compared as text, so with port 8080 "08080" does not match.
    if (port != std::to_string(settings.listen_port)) return false;
    return equals_ignoring_case(name, "localhost") || equals_ignoring_case(name, "localhost.");
}

bool wrong_address_reply(Response& res, std::string_view host, const Settings& settings) {
    if (!is_local_name_host(host, settings)) return false;
    const std::string address = settings.app_address();
    res.result(http::status::forbidden);
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Content-Security-Policy", "sandbox; default-src 'none'; base-uri 'none'; form-action 'none'; "
                                       "frame-ancestors 'none'");
    res.set(http::field::cache_control, "no-store");
    res.set("Referrer-Policy", "no-referrer");
    res.body() = "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                 "<title>Vantorel: wrong address</title>\n</head>\n<body>\n<h1>Vantorel is not at this address</h1>\n"
                 "<p>Vantorel answers only at <a href=\"" + address + "\">" + address + "</a>.</p>\n</body>\n</html>\n";
    // Must follow the body, because it derives Content-Length from the body's size.
    res.prepare_payload();
    return true;
}

}  // namespace vt
