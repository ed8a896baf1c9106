// The standard error reply and the standard redirect reply.
#include "replies.hpp"

#include "paths.hpp"
#include "text.hpp"

namespace vt {

// Fills a Response in place with a plain-text error or a redirect and sends nothing itself. Both
// replies settle the body before prepare_payload, which derives Content-Length from it. The
// redirect turns a relative target into an absolute path from the decoded request path, then
// escapes it once and uses that one string in both the header and the anchor.
void standard_error_reply(Response& res, http::status status, std::string_view message) {
    res.erase(http::field::content_length);
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set("X-Content-Type-Options", "nosniff");
    res.result(status);
    std::string body(message);
    body.push_back('\n');
    res.body() = std::move(body);
    res.prepare_payload();
}

namespace {

bool has_scheme_or_host(std::string_view url) {
    if (url.starts_with("//")) return true;
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    auto slash = url.find_first_of("/?#");
    return slash == std::string_view::npos || colon < slash;
}

// Make a relative target absolute against the request path and clean it,
// keeping its query and a trailing slash.
std::string resolve_against(std::string_view request_path, std::string_view url) {
    std::string joined = "/";
    if (url.empty() || url.front() != '/') {
        auto dir_end = request_path.rfind('/');
        if (dir_end != std::string_view::npos) joined.append(request_path.substr(0, dir_end + 1));
    }
    joined.append(url);
    std::string query;
    // The query is set aside so that clean_path never treats its dots or slashes as path segments.
    // Request path "/a/b" with target "c?x=1" gives "//a/c" to clean and "?x=1" to put back.
    auto q = joined.find('?');
    if (q != std::string::npos) {
        query = joined.substr(q);
        joined.resize(q);
    }
    std::string out = clean_path(joined);
    out.append(query);
    return out;
}

}  // namespace

void standard_redirect_reply(const Request& req, Response& res, std::string_view target,
                             http::status status) {
    std::string url(target);
    if (!has_scheme_or_host(url)) {
        std::string request_path = "/";
        // A request target that cannot be split or decoded leaves "/" as the base.
        if (auto parts = split_target(req.target())) {
            if (auto decoded = percent_decode(parts->path)) request_path = *decoded;
        }
        url = resolve_against(request_path, url);
    }
    bool had_type = res.find(http::field::content_type) != res.end();
    std::string location = escape_header_url(url);
    res.set(http::field::location, location);
    bool get = req.method() == http::verb::get;
    if (!had_type && (get || req.method() == http::verb::head))
        res.set(http::field::content_type, "text/html; charset=utf-8");
    res.result(status);
    if (get) {
        // An ampersand is legal in the header but must be an entity inside the attribute, hence
        // the second escaping.
        res.body() = "<a href=\"" + html_escape(location) + "\">" +
                     std::string(http::obsolete_reason(status)) + "</a>.\n";
    } else {
        res.body().clear();
    }
    res.prepare_payload();
}

}  // namespace vt
