// Request-target splitting, path cleaning and escaping.
#include "paths.hpp"

#include <vector>

#include "text.hpp"

namespace vt {

namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

}  // namespace

// The parts are views into `target`, not copies, so its text must outlive them.
std::optional<TargetParts> split_target(std::string_view target) {
    TargetParts parts;
    std::string_view rest = target;
    if (rest.empty()) return std::nullopt;
    if (rest.front() != '/') {
        // Absolute form: scheme "://" authority [path] [?query].
        auto colon = rest.find("://");
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        for (char c : rest.substr(0, colon))
            if (!is_scheme_char(c)) return std::nullopt;
        rest.remove_prefix(colon + 3);
        auto end = rest.find_first_of("/?#");
        parts.authority = rest.substr(0, end);
        parts.absolute = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // The fragment goes before the query is looked for, so a "?" inside it does not count:
    // "/a#b?c" is path "/a" without a query.
    auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    auto q = rest.find('?');
    if (q != std::string_view::npos) {
        parts.query = rest.substr(q + 1);
        // Tells "/a?" (a query that is empty) from "/a" (none).
        parts.has_query = true;
        rest = rest.substr(0, q);
    }
    parts.path = rest.empty() ? std::string_view{"/"} : rest;
    if (parts.path.front() != '/') return std::nullopt;
    return parts;
}

std::string clean_path(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t i = 0;
    // The last segment has no slash after it, so `next` becomes the size and the step past it ends
    // the loop.
    while (i <= path.size()) {
        auto next = path.find('/', i);
        if (next == std::string_view::npos) next = path.size();
        auto seg = path.substr(i, next - i);
        if (seg.empty() || seg == ".") {
            // Skip repeated slashes and "." segments.
        } else if (seg == "..") {
            // With nothing left to drop, ".." is ignored: "/a/../../b" becomes "/b".
            if (!segments.empty()) segments.pop_back();
        } else {
            segments.push_back(seg);
        }
        i = next + 1;
    }
    std::string out;
    for (auto seg : segments) {
        out.push_back('/');
        out.append(seg);
    }
    if (out.empty()) return "/";
    // Only a literal final slash counts: "/a/./" gives "/a/", but "/a/b/.." gives "/a". A path
    // reduced to nothing has already returned "/", so no second slash is added.
    if (!path.empty() && path.back() == '/') out.push_back('/');
    return out;
}

std::string escape_header_url(std::string_view url) {
    // "%" passes through, so escapes already in the URL are not encoded twice.
    return percent_encode(url, [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Works in one pass over the input, so the "&" of an inserted entity is not escaped again: "<"
// becomes "&lt;", not "&amp;lt;". Both quote marks are replaced, so the result fits attributes
// quoted either way.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace vt
