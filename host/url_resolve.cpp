// Reference resolution: split both addresses into scheme, authority, path,
// query and fragment, merge, and remove dot segments.
#include "url_resolve.hpp"

#include <cctype>
#include <optional>

namespace vt {
namespace {

// Resolves a reference in three stages: `split` cuts both texts into Parts, `resolve_reference`
// takes each part from the reference or the base, and the result is joined again. A relative path
// passes through `merge` and then `remove_dot_segments`. An absent part differs from an empty one:
// "a?" keeps its "?", while "a" gains none.
struct Parts {
    std::optional<std::string> scheme, authority, query, fragment;
    std::string path;
};

Parts split(std::string_view s) {
    Parts p;
    // The fragment is cut first because a "?" after "#" belongs to it. The query follows, so a ":"
    // or "//" inside either is not taken for a scheme or authority.
    if (auto hash = s.find('#'); hash != std::string_view::npos) {
        p.fragment = std::string(s.substr(hash + 1));
        s = s.substr(0, hash);
    }
    if (auto q = s.find('?'); q != std::string_view::npos) {
        p.query = std::string(s.substr(q + 1));
        s = s.substr(0, q);
    }
    // A scheme is letters, digits, "+", "-", "." before the first ":",
    // starting with a letter and ending before any "/".
    auto colon = s.find(':');
    // `colon > 0` also guarantees that s[0] exists. In "a/b:c" the "/" fails the check below, so
    // the whole text stays a path.
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(s[0]))) {
        bool ok = true;
        for (std::size_t i = 0; i < colon && ok; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            ok = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (ok) {
            p.scheme = std::string(s.substr(0, colon));
            s = s.substr(colon + 1);
        }
    }
    if (s.starts_with("//")) {
        s = s.substr(2);
        auto slash = s.find('/');
        p.authority = std::string(s.substr(0, slash));
        s = slash == std::string_view::npos ? std::string_view{} : s.substr(slash);
    }
    p.path = std::string(s);
    return p;
}

// Consumes `in` from the front; a ".." drops the last segment already written. For "/a/b/../c",
// `out` reaches "/a/b", shrinks to "/a" and ends as "/a/c". With nothing left to drop, ".." is
// ignored: "/../x" gives "/x".
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) in.remove_prefix(3);
        else if (in.starts_with("./")) in.remove_prefix(2);
        else if (in.starts_with("/./")) in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            auto last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // Move the first segment, with its leading "/" if any, to the output.
            auto next = in.find('/', in[0] == '/' ? 1 : 0);
            out.append(in.substr(0, next));
            in = next == std::string_view::npos ? std::string_view{} : in.substr(next);
        }
    }
    return out;
}

// Replaces what follows the base path's last "/": "/a/b" with "c" gives "/a/c". An empty path
// after an authority gets a "/", or the host and the path would run together.
std::string merge(const Parts& base, const std::string& ref_path) {
    if (base.authority && base.path.empty()) return "/" + ref_path;
    auto last = base.path.rfind('/');
    return last == std::string::npos ? ref_path : base.path.substr(0, last + 1) + ref_path;
}

}  // namespace

std::string resolve_reference(std::string_view base_text, std::string_view ref_text) {
    const Parts base = split(base_text);
    const Parts ref = split(ref_text);
    Parts t;
    if (ref.scheme) {
        t.scheme = ref.scheme;
        t.authority = ref.authority;
        t.path = remove_dot_segments(ref.path);
        t.query = ref.query;
    } else {
        t.scheme = base.scheme;
        if (ref.authority) {
            t.authority = ref.authority;
            t.path = remove_dot_segments(ref.path);
            t.query = ref.query;
        } else {
            t.authority = base.authority;
            if (ref.path.empty()) {
                t.path = base.path;
                // A reference of "?q" changes only the query, and an empty one keeps the base's.
                t.query = ref.query ? ref.query : base.query;
            } else {
                t.path = remove_dot_segments(ref.path[0] == '/' ? ref.path : merge(base, ref.path));
                t.query = ref.query;
            }
        }
    }
    // The base's fragment is never inherited.
    t.fragment = ref.fragment;

    std::string out;
    if (t.scheme) out += *t.scheme + ":";
    if (t.authority) out += "//" + *t.authority;
    out += t.path;
    if (t.query) out += "?" + *t.query;
    if (t.fragment) out += "#" + *t.fragment;
    return out;
}

}  // namespace vt
