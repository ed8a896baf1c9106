// File server rules over the wire: path cases, folder and index redirects,
// listings, content types, HEAD and byte ranges.
#include <gtest/gtest.h>

#include "fixture_tree.hpp"
#include "http_client.hpp"
#include "test_server.hpp"

namespace {

using vt::testing::fixture_file;
using vt::testing::request_text;
using vt::testing::send_raw;

// GoogleTest builds a new fixture object for each test, so every test here talks to a server of
// its own. That server hands out the fixture tree under the /vantorel/ prefix, and expected bodies
// are named by their path inside the tree.
class FileServer : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::testing::fixture_tree()};

    // Sends one request and returns the parsed reply. extra holds complete header lines, each
    // ending in CRLF. The last argument marks HEAD requests, because a HEAD reply may announce a
    // Content-Length of 100 and still carry no body.
    vt::testing::Reply ask(std::string_view target, std::string_view extra = {},
                           std::string_view method = "GET") {
        return send_raw(server.port(), request_text(method, target, server.host(), extra),
                        method == "HEAD");
    }
};

// What a path case must answer: a file of the tree, a redirect, 400 or 404.
struct PathCase {
    std::string target;
    unsigned status;
    std::string file_or_location;  // tree file for 200, Location for 301/302
};

TEST_F(FileServer, PathCases) {
    // Marks the rows that expect a folder listing. It names no file of the tree, so the loop has
    // to test for it before looking up a file.
    const std::string listing = "<listing>";
    // Escapes are decoded before dot segments are resolved, and .. stops at the tree root:
    // ..%2fstyle.css becomes ../style.css and still gives style.css, while ../etc/passwd becomes
    // etc/passwd, which the tree lacks. Backslashes are not separators and overlong UTF-8 dots are
    // not dots. Locations are relative to the request path, so ../style.css sent for
    // /vantorel/style.css/ leads back to /vantorel/style.css, and a query is carried over.
    const PathCase cases[] = {
        {"/vantorel/", 200, "index.html"},
        {"/vantorel/style.css", 200, "style.css"},
        {"/vantorel/style.css?v=1", 200, "style.css"},
        {"/vantorel/js/core.js", 200, "js/core.js"},
        {"/vantorel/%73tyle.css", 200, "style.css"},
        {"/vantorel//style.css", 200, "style.css"},
        {"/vantorel/js//core.js", 200, "js/core.js"},
        {"/vantorel/./style.css", 200, "style.css"},
        {"/vantorel/js/../style.css", 200, "style.css"},
        {"/vantorel/js/%2e%2e/style.css", 200, "style.css"},
        {"/vantorel/js/%2E%2E/style.css", 200, "style.css"},
        {"/vantorel/..%2fstyle.css", 200, "style.css"},
        {"/vantorel/js/..%2F..%2F..%2Fstyle.css", 200, "style.css"},
        {"http://127.0.0.1:" + std::to_string(server.port()) + "/vantorel/style.css", 200, "style.css"},
        {"/vantorel/../etc/passwd", 404, ""},
        {"/vantorel/%2e%2e/%2e%2e/etc/passwd", 404, ""},
        {"/vantorel/..%5c..%5cstyle.css", 404, ""},
        {"/vantorel/js\\..\\style.css", 404, ""},
        {"/vantorel/%2e%2e%5cstyle.css", 404, ""},
        {"/vantorel/%c0%ae%c0%ae/style.css", 404, ""},
        {"/vantorel/STYLE.CSS", 404, ""},
        {"/vantorel/%20style.css", 404, ""},
        {"/vantorel/nope.html", 404, ""},
        {"/vantorel/proxy.php/", 404, ""},
        {"/%76antorel/style.css", 404, ""},  // the raw path lacks the prefix
        {"/vantorel/style.css%00", 400, ""},
        {"/vantorel/%00/../style.css", 400, ""},
        {"/vantorel/%zz", 400, ""},
        {"/vantorel/style.css%", 400, ""},
        {"/vantorel/index.html", 301, "./"},
        {"/vantorel/index.html?a=b", 301, "./?a=b"},
        {"/vantorel/js/index.html", 301, "./"},
        {"/vantorel/js", 301, "js/"},
        {"/vantorel/js?x=1", 301, "js/?x=1"},
        {"/vantorel/data", 301, "data/"},
        {"/vantorel/js/..", 301, "../"},
        {"/vantorel/style.css/", 301, "../style.css"},
        {"/vantorel/js/core.js/?q", 301, "../core.js?q"},
        {"/vantorel/js/", 200, listing},
        {"/vantorel/js/./", 200, listing},
    };
    for (const auto& c : cases) {
        auto r = ask(c.target);
        // Without a reply the later checks mean nothing, so a failed exchange ends the whole test
        // here.
        ASSERT_TRUE(r.ok) << c.target << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.target;
        // Files, listings, redirects and 404s must all carry this header; the 400 rows make no
        // demand about it.
        if (c.status != 400) {
            EXPECT_EQ(r.header("Cache-Control"), "no-cache") << c.target;
        }
        if (c.status == 200 && c.file_or_location != listing) {
            EXPECT_EQ(r.body, fixture_file(c.file_or_location)) << c.target;
        }
        // Only the start of the list is checked here; FolderListingsSortedAndEscaped compares a
        // whole listing.
        if (c.status == 200 && c.file_or_location == listing) {
            EXPECT_NE(r.body.find("<pre>\n"), std::string::npos) << c.target;
        }
        if (c.status == 301) {
            EXPECT_EQ(r.header("Location"), c.file_or_location) << c.target;
            EXPECT_EQ(r.body, "") << c.target;
        }
        if (c.status == 404) {
            EXPECT_EQ(r.body, "404 page not found\n") << c.target;
            EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << c.target;
            EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff") << c.target;
        }
    }
}

TEST_F(FileServer, FolderListingsSortedAndEscaped) {
    auto js = ask("/vantorel/js/");
    EXPECT_EQ(js.header("Content-Type"), "text/html; charset=utf-8");
    // Comparing the full text pins the order, core.js before globe-view.js, and shows that no
    // other entry such as a parent link is listed.
    EXPECT_EQ(js.body,
              "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
              "<a href=\"core.js\">core.js</a>\n<a href=\"globe-view.js\">globe-view.js</a>\n</pre>\n");
    auto lib = ask("/vantorel/lib/");
    // The file is called a&b <x>.js. Its link is percent-encoded and its visible text is
    // HTML-escaped, because the two places have different special characters.
    EXPECT_NE(lib.body.find("<a href=\"a%26b%20%3Cx%3E.js\">a&amp;b &lt;x&gt;.js</a>\n"), std::string::npos)
        << lib.body;
    EXPECT_LT(lib.body.find("a&amp;b"), lib.body.find("leaflet.js"));
}

TEST_F(FileServer, FileHeadersAndContentTypes) {
    struct Case {
        const char* target;
        const char* type;
    };
    // The folder path takes the type of its index.html, and the .webmanifest file is expected as
    // plain text, not as JSON.
    const Case cases[] = {
        {"/vantorel/", "text/html; charset=utf-8"},
        {"/vantorel/style.css", "text/css; charset=utf-8"},
        {"/vantorel/js/core.js", "text/javascript; charset=utf-8"},
        {"/vantorel/data/land-110m.json", "application/json"},
        {"/vantorel/icon.png", "image/png"},
        {"/vantorel/manifest.webmanifest", "text/plain; charset=utf-8"},
        {"/vantorel/embed/vesselfinder.html", "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        auto r = ask(c.target);
        EXPECT_EQ(r.status, 200u) << c.target;
        EXPECT_EQ(r.header("Content-Type"), c.type) << c.target;
        EXPECT_EQ(r.header("Accept-Ranges"), "bytes") << c.target;
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size())) << c.target;
        // Neither validator is sent, so a client gets nothing from which to build a conditional
        // request. ConditionalRequestsGetTheWholeFile covers clients that send one anyway.
        EXPECT_FALSE(r.has("Last-Modified")) << c.target;
        EXPECT_FALSE(r.has("ETag")) << c.target;
    }
}

TEST_F(FileServer, HeadGivesTheHeadersOnly) {
    auto head = ask("/vantorel/style.css", "", "HEAD");
    EXPECT_EQ(head.status, 200u);
    // style.css is 100 bytes long, and the range tests below depend on that size too.
    EXPECT_EQ(head.header("Content-Length"), "100");
    EXPECT_EQ(head.header("Content-Type"), "text/css; charset=utf-8");
    EXPECT_EQ(head.body, "");
    auto listing = ask("/vantorel/js/", "", "HEAD");
    EXPECT_EQ(listing.status, 200u);
    EXPECT_NE(listing.header("Content-Length"), "0");
    // Ranges apply to HEAD as well. Both ends are inclusive, so 10-19 is 19 - 10 + 1 = 10 bytes.
    auto part = ask("/vantorel/style.css", "Range: bytes=10-19\r\n", "HEAD");
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(part.header("Content-Length"), "10");
    EXPECT_EQ(part.header("Content-Range"), "bytes 10-19/100");
}

// Conditions like these could earn a 304 from a server that honours them. Here they must be
// ignored, with status 200 and the full body.
TEST_F(FileServer, ConditionalRequestsGetTheWholeFile) {
    for (const char* line : {"If-None-Match: *\r\n", "If-Modified-Since: Mon, 01 Jan 2035 00:00:00 GMT\r\n",
                             "If-None-Match: \"x\"\r\n"}) {
        auto r = ask("/vantorel/style.css", line);
        EXPECT_EQ(r.status, 200u) << line;
        EXPECT_EQ(r.body, fixture_file("style.css")) << line;
    }
}

struct RangeCase {
    const char* range;       // Range header value
    unsigned status;
    // Empty where no Content-Range value is expected: whole files and malformed ranges.
    const char* content_range;
    // In the 416 rows this is the error text.
    std::string body;        // for 200/206 single parts
};

TEST_F(FileServer, SingleRangesAndRefusals) {
    const std::string f = fixture_file("style.css");
    // With 100 bytes the last position is 99. A suffix of 5 starts at 100 - 5 = 95, and ends or
    // suffixes that are too large are cut to the file. 200-300 is dropped, which leaves 5-9 as a
    // plain single part. 0-60,40-99 asks for 61 + 60 = 121 bytes, more than the file, so the whole
    // file is sent. A well-formed range that selects nothing gets 416 with the size; a malformed
    // one gets 416 without it.
    const RangeCase cases[] = {
        {"bytes=0-4", 206, "bytes 0-4/100", f.substr(0, 5)},
        {"bytes=2-", 206, "bytes 2-99/100", f.substr(2)},
        {"bytes=-5", 206, "bytes 95-99/100", f.substr(95)},
        {"bytes=-1000", 206, "bytes 0-99/100", f},
        {"bytes=95-1000", 206, "bytes 95-99/100", f.substr(95)},
        {"bytes=99-99", 206, "bytes 99-99/100", f.substr(99)},
        {"bytes=200-300,5-9", 206, "bytes 5-9/100", f.substr(5, 5)},
        {"bytes=", 200, "", f},
        {"bytes=0-,0-", 200, "", f},            // overlapping parts beyond the file size
        {"bytes=0-60,40-99", 200, "", f},
        {"bytes=100-", 416, "bytes */100", "invalid range: failed to overlap\n"},
        {"bytes=-0", 416, "bytes */100", "invalid range: failed to overlap\n"},
        {"bytes=2-1", 416, "", "invalid range\n"},
        {"bytes=alpha", 416, "", "invalid range\n"},
        {"bytes=1-2-3", 416, "", "invalid range\n"},
        {"pages=1-2", 416, "", "invalid range\n"},
    };
    for (const auto& c : cases) {
        auto r = ask("/vantorel/style.css", std::string("Range: ") + c.range + "\r\n");
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.header("Content-Range"), c.content_range) << c.range;
        EXPECT_EQ(r.body, c.body) << c.range;
        EXPECT_EQ(r.header("Cache-Control"), "no-cache") << c.range;
        if (c.status == 206) {
            EXPECT_EQ(r.header("Content-Type"), "text/css; charset=utf-8") << c.range;
        }
    }
    // If-Range can never match: the whole file.
    auto if_range = ask("/vantorel/style.css", "Range: bytes=0-4\r\nIf-Range: \"tag\"\r\n");
    // The same range alone gets 206 in the table above.
    EXPECT_EQ(if_range.status, 200u);
    EXPECT_EQ(if_range.body, f);
}

TEST_F(FileServer, SeveralRangesAsMultipart) {
    const std::string f = fixture_file("style.css");
    // These ask for 2 + 3 + 2 = 7 bytes, well below the file's 100, so they are answered as
    // separate parts. The suffix -2 becomes 98-99.
    auto r = ask("/vantorel/style.css", "Range: bytes=0-1,10-12,-2\r\n");
    ASSERT_EQ(r.status, 206u);
    const std::string type = r.header("Content-Type");
    const std::string prefix = "multipart/byteranges; boundary=";
    ASSERT_EQ(type.substr(0, prefix.size()), prefix);
    // The server picks the boundary, so it is read from the reply and the expected body is built
    // around it.
    const std::string b = type.substr(prefix.size());
    EXPECT_FALSE(b.empty());
    const std::string ct = "Content-Type: text/css; charset=utf-8\r\n\r\n";
    // The first delimiter has no CRLF before it, each later one does, and the last ends in two
    // more dashes. The blank line that closes the part headers comes from ct.
    std::string want = "--" + b + "\r\nContent-Range: bytes 0-1/100\r\n" + ct + f.substr(0, 2) +
                       "\r\n--" + b + "\r\nContent-Range: bytes 10-12/100\r\n" + ct + f.substr(10, 3) +
                       "\r\n--" + b + "\r\nContent-Range: bytes 98-99/100\r\n" + ct + f.substr(98) +
                       "\r\n--" + b + "--\r\n";
    EXPECT_EQ(r.body, want);
    // The length counts the delimiters and part headers too, not just the 7 file bytes.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(want.size()));
    // Each part states its own range, so the reply as a whole has none.
    EXPECT_FALSE(r.has("Content-Range"));
}

TEST_F(FileServer, ManySmallRangesAreCapped) {
    std::string many = "bytes=";
    // The modulo turns the 101st range into 0-0. As 100-100 it would lie past the last byte and be
    // dropped, leaving only 100 ranges.
    for (int i = 0; i < 101; ++i) many += (i ? "," : "") + std::to_string(i % 100) + "-" + std::to_string(i % 100);
    auto over = ask("/vantorel/style.css", "Range: " + many + "\r\n");
    EXPECT_EQ(over.status, 200u);
    EXPECT_EQ(over.body, fixture_file("style.css"));
    // One range for each byte from 0 to 99: exactly 100 ranges and 100 bytes in total, which is
    // still answered in parts.
    std::string hundred = "bytes=";
    for (int i = 0; i < 100; ++i) hundred += (i ? "," : "") + std::to_string(i) + "-" + std::to_string(i);
    auto at_cap = ask("/vantorel/style.css", "Range: " + hundred + "\r\n");
    EXPECT_EQ(at_cap.status, 206u);
}

}  // namespace
