// File server rules, in order: index.html redirect, clean and look up,
// folder and file slash redirects, index page, listing, file with ranges.
#include "files.hpp"

#include <random>

#include "content_type.hpp"
#include "etag.hpp"
#include "paths.hpp"
#include "ranges.hpp"
#include "replies.hpp"

namespace vt {

namespace {

// Answers one request from the asset tree with a redirect, an error, a folder listing or file
// bytes. serve_file decides which case applies and hands files and index pages to serve_bytes,
// which settles revalidation first, then ranges, then the body. Whole files are referred to in
// place, while ranges and listings are built as owned strings. For files and listings the length
// is set before HEAD empties the body, so HEAD reports the size GET would send.
constexpr std::string_view not_found = "404 page not found";

// The last segment of a path, trailing slashes ignored ("/" for the root).
std::string_view base_name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return path;
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// 301 to a relative location, the query kept; no body.
void local_redirect(const FileRequest& req, Response& res, std::string location) {
    // The query is joined on before escape_header_url, so one pass covers both parts of the
    // location.
    if (!req.query.empty()) {
        location += '?';
        location.append(req.query);
    }
    res.set(http::field::location, escape_header_url(location));
    res.result(http::status::moved_permanently);
    res.body().clear();
    res.content_length(0);
}

// Percent-encode an entry name for an href, slashes kept.
std::string href_escape(std::string_view name) {
    return percent_encode(name, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || c == '/';
    });
}

std::string random_boundary() {
    static const char digits[] = "0123456789abcdef";
    // One generator per thread needs no lock; the low four bits of each draw give one hex digit.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    std::string out;
    for (int i = 0; i < 30; ++i) out.push_back(digits[gen() & 15]);
    return out;
}

// The last position is inclusive: start 0 and length 500 of 1200 bytes give "bytes 0-499/1200".
std::string content_range(const ByteRange& r, std::int64_t size) {
    return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) +
           "/" + std::to_string(size);
}

void serve_bytes(const FileRequest& req, Response& res, std::string_view name, const AssetNode& file) {
    std::string_view bytes = file.bytes;
    // The gzip form, made at build time, goes to a client that takes it for the
    // whole file; ranges are always of the file's own bytes.
    bool packed = !file.gzip.empty();
    if (packed) res.set(http::field::vary, "Accept-Encoding");
    bool whole_packed = packed && req.gzip && req.range.empty();
    if (!file.etag.empty()) res.set(http::field::etag, whole_packed ? gzip_tag(file.etag) : std::string(file.etag));
    // The browser's copy is this file, in either form: nothing to send again.
    if (none_match_hits_either_form(req.if_none_match, file.etag, packed)) {
        res.result(http::status::not_modified);
        res.body().clear();
        return;
    }
    auto size = static_cast<std::int64_t>(bytes.size());
    std::string type(content_type_for(name, bytes));
    res.set(http::field::content_type, type);

    // If-Range matches only the file's own tag (the tree has no times): else the whole file.
    bool range_applies = req.if_range.empty() || if_range_hits(req.if_range, file.etag);
    RangeResult ranges = range_applies ? parse_range(req.range, size) : RangeResult{};
    if (ranges.outcome == RangeOutcome::invalid) {
        standard_error_reply(res, http::status::range_not_satisfiable, "invalid range");
        return;
    }
    if (ranges.outcome == RangeOutcome::no_overlap) {
        res.set(http::field::content_range, "bytes */" + std::to_string(size));
        standard_error_reply(res, http::status::range_not_satisfiable,
                             "invalid range: failed to overlap");
        return;
    }

    std::string body;
    if (ranges.outcome == RangeOutcome::whole) {
        // The tree's own bytes, not a copy: they live as long as the program.
        res.result(http::status::ok);
        res.set(http::field::accept_ranges, "bytes");
        if (packed && req.gzip) {
            // A Range that did not apply (If-Range named another version) still gets the whole file.
            if (!file.etag.empty()) res.set(http::field::etag, gzip_tag(file.etag));
            res.set(http::field::content_encoding, "gzip");
            bytes = file.gzip;
        }
        res.content_length(bytes.size());
        if (req.method == http::verb::head) res.body().clear();
        else res.body().refer(bytes);
        return;
    } else if (ranges.ranges.size() == 1) {
        const ByteRange& r = ranges.ranges.front();
        res.result(http::status::partial_content);
        res.set(http::field::content_range, content_range(r, size));
        body.assign(bytes.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length)));
    } else {
        std::string boundary = random_boundary();
        res.result(http::status::partial_content);
        res.set(http::field::content_type, "multipart/byteranges; boundary=" + boundary);
        bool first = true;
        for (const ByteRange& r : ranges.ranges) {
            body += first ? "--" : "\r\n--";
            first = false;
            body += boundary;
            body += "\r\nContent-Range: " + content_range(r, size);
            body += "\r\nContent-Type: " + type + "\r\n\r\n";
            body.append(bytes.substr(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.length)));
        }
        body += "\r\n--" + boundary + "--\r\n";
    }
    res.set(http::field::accept_ranges, "bytes");
    res.content_length(body.size());
    if (req.method == http::verb::head) body.clear();
    res.body() = std::move(body);
}

}  // namespace

// Lists the children in stored order. Each name is percent-encoded for the href and HTML-escaped
// for the visible text, as the two places break on different characters.
std::string folder_listing(const AssetNode& folder) {
    std::string out = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    for (const auto& entry : folder.children)
        out += "<a href=\"" + href_escape(entry) + "\">" + html_escape(entry) + "</a>\n";
    out += "</pre>\n";
    return out;
}

void serve_file(const FileRequest& req, Response& res, const AssetTree& tree) {
    // 1. An index page is shown under its folder's address.
    if (req.path.ends_with("/index.html")) {
        local_redirect(req, res, "./");
        return;
    }
    // 2. Clean and look up.
    std::string name = clean_path(req.path);
    if (name.size() > 1 && name.back() == '/') name.pop_back();
    const AssetNode* node = tree.find(name);
    if (!node) {
        standard_error_reply(res, http::status::not_found, not_found);
        return;
    }
    bool trailing = !req.path.empty() && req.path.back() == '/';
    // 3./4. Folders end in a slash, files do not.
    if (node->folder && !trailing) {
        local_redirect(req, res, std::string(base_name(req.path)) + "/");
        return;
    }
    if (!node->folder && trailing) {
        local_redirect(req, res, "../" + std::string(base_name(req.path)));
        return;
    }
    if (node->folder) {
        // 5. A folder's index page is its content.
        std::string index = (name == "/" ? "" : name) + "/index.html";
        if (const AssetNode* page = tree.find(index); page && !page->folder) {
            serve_bytes(req, res, index, *page);
            return;
        }
        // 6. Otherwise a listing.
        res.result(http::status::ok);
        res.set(http::field::content_type, "text/html; charset=utf-8");
        std::string body = folder_listing(*node);
        res.content_length(body.size());
        if (req.method == http::verb::head) body.clear();
        res.body() = std::move(body);
        return;
    }
    // 7. A file.
    serve_bytes(req, res, name, *node);
}

}  // namespace vt
