// gzip: what Accept-Encoding takes, the compressor, the asset tree's
// build-time gzip forms and how the file server chooses between the forms
// (ranges always of the file's own bytes); and the HTTP date of Last-Modified.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "etag.hpp"
#include "files.hpp"
#include "gunzip.hpp"
#include "gzip.hpp"
#include "http_date.hpp"
#include "retry_after.hpp"

namespace {

// An entry for gzip itself decides over "*" in either order: "*;q=0, gzip" takes it and "gzip;q=0,
// *" does not. Weight zero is a refusal however it is written, and a weight above 1 or one that is
// no number counts as a refusal too. Names must match whole, so "gzipped" is not gzip.
TEST(AcceptEncoding, WhichValuesTakeGzip) {
    const std::map<std::string, bool> cases = {
        {"gzip", true},
        {"GZIP", true},
        {"x-gzip", true},
        {"deflate, gzip, br", true},
        {"gzip;q=0.001", true},
        {"gzip ; q=1", true},
        {"*", true},
        {"br, *;q=0.1", true},
        {"", false},
        {"identity", false},
        {"br, deflate", false},
        {"gzip;q=0", false},
        {"gzip;q=0.000", false},
        {"gzip;q=0, *", false},
        {"*;q=0", false},
        {"*;q=0, gzip", true},
        {"gzip;q=2", false},
        {"gzip;q=x", false},
        {"gzipped", false},
    };
    for (const auto& [value, takes] : cases) EXPECT_EQ(vt::accepts_gzip(value), takes) << '"' << value << '"';
}

// The same input must give the same bytes on each call, so nothing that changes between calls may
// enter the header.
TEST(Gzip, RoundTripsAndIsTheSameEveryTime) {
    // The last input holds a NUL as its first byte, so its length of 4 is given; without it the
    // string would be empty.
    const std::string inputs[] = {"", "a", std::string(100000, 'x'), std::string("\0\1\2\xff", 4)};
    for (const auto& in : inputs) {
        auto packed = vt::gzip(in);
        ASSERT_TRUE(packed) << in.size();
        EXPECT_EQ(vt::testing::gunzip(*packed), in) << in.size();
        EXPECT_EQ(vt::gzip(in), packed) << in.size();
        // No time in the header (bytes 4..7) and no name (flags, byte 3).
        EXPECT_EQ(packed->substr(3, 5), std::string(5, '\0')) << in.size();
    }
}

// The type is matched without regard to case and without its parameters, and a "+json" or "+xml"
// ending counts as text. An empty type is not compressed.
TEST(Gzip, CompressibleTypes) {
    const std::map<std::string, bool> cases = {
        {"application/json", true}, {"application/geo+json", true}, {"Application/JSON; charset=utf-8", true},
        {"text/plain", true},       {"text/xml", true},             {"application/xml", true},
        {"image/svg+xml", true},    {"application/javascript", true}, {"image/png", false},
        {"image/jpeg", false},      {"application/octet-stream", false}, {"", false},
    };
    for (const auto& [type, text] : cases) EXPECT_EQ(vt::compressible_type(type), text) << type;
}

// A tree of two files, one with a gzip form and one without, served by a direct call with no
// server between. Script, gzip form, picture and tag come before the tree because it is built from
// them.
class AssetForms : public ::testing::Test {
protected:
    // Four hundred nearly equal lines, so that the gzip form is much shorter than the file and a
    // mix-up of the two shows in body and length.
    const std::string script = [] {
        std::string s;
        for (int i = 0; i < 400; ++i) s += "VT.line" + std::to_string(i) + " = function () { return 1; };\n";
        return s;
    }();
    const std::string packed = *vt::gzip(script);
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x07');
    const std::string script_tag = "\"0123456789abcdef0123456789abcdef\"";
    // The three lists go together by position: files, their tags, their gzip forms. The second
    // gzip entry is empty, which leaves pic.png without such a form.
    const vt::AssetTree tree = vt::AssetTree::from_files({{"app.js", script}, {"pic.png", picture}},
                                                         {script_tag, "\"feedfacefeedfacefeedfacefeedface\""},
                                                         {packed, ""});

    vt::Response serve(vt::FileRequest req) {
        vt::Response res;
        vt::serve_file(req, res, tree);
        return res;
    }
    // Gives an empty string for a header that is not there, so "" in the expectations below means
    // the header is absent.
    static std::string h(const vt::Response& res, vt::http::field f) { return std::string(res[f]); }
};

// Two forms of one file carry two tags. A range is cut from the file's own bytes and answered
// under the file's own tag, even for a client that takes gzip.
TEST_F(AssetForms, TheGzipFormGoesToClientsThatTakeItForTheWholeFile) {
    const std::string gz_tag = vt::gzip_tag(script_tag);
    struct Case {
        std::string name;
        vt::FileRequest req;
        unsigned status;
        std::string encoding, etag, body;
    };
    auto get = [](bool gzip, std::string_view range = {}, std::string_view if_range = {}) {
        vt::FileRequest r;
        r.path = "/app.js";
        r.gzip = gzip;
        r.range = range;
        r.if_range = if_range;
        return r;
    };
    // If-Range with the gzip tag does not match the file's tag, so the range is dropped and the
    // whole file goes out, in whichever form the client takes. With the file's tag, bytes=10-19
    // gives the ten bytes from offset 10.
    const Case cases[] = {
        {"gzip taken", get(true), 200, "gzip", gz_tag, packed},
        {"gzip not taken", get(false), 200, "", script_tag, script},
        {"a range, gzip taken", get(true, "bytes=0-9"), 206, "", script_tag, script.substr(0, 10)},
        {"a range at the end", get(true, "bytes=-5"), 206, "", script_tag, script.substr(script.size() - 5)},
        {"a range whose If-Range names the file", get(true, "bytes=10-19", script_tag), 206, "", script_tag,
         script.substr(10, 10)},
        {"a range whose If-Range names the gzip form: the whole file", get(true, "bytes=10-19", gz_tag), 200, "gzip",
         gz_tag, packed},
        {"a range whose If-Range names the gzip form, gzip not taken", get(false, "bytes=10-19", gz_tag), 200, "",
         script_tag, script},
    };
    for (const auto& c : cases) {
        vt::Response res = serve(c.req);
        EXPECT_EQ(res.result_int(), c.status) << c.name;
        EXPECT_EQ(h(res, vt::http::field::content_encoding), c.encoding) << c.name;
        EXPECT_EQ(h(res, vt::http::field::etag), c.etag) << c.name;
        // Expected on every row, also where no gzip was sent: a cache has to know that the answer
        // depends on this request header.
        EXPECT_EQ(h(res, vt::http::field::vary), "Accept-Encoding") << c.name;
        EXPECT_EQ(res.body(), c.body) << c.name;
        EXPECT_EQ(h(res, vt::http::field::content_type), "text/javascript; charset=utf-8") << c.name;
    }
}

// The total in each part's Content-Range is the size of the script, not of its gzip form. The
// parts asked for are the bytes "VT" and "ne" of the first line, "VT.line0".
TEST_F(AssetForms, SeveralRangesAreOfTheFilesOwnBytes) {
    vt::FileRequest r;
    r.path = "/app.js";
    r.gzip = true;
    r.range = "bytes=0-1,5-6";
    vt::Response res = serve(r);
    EXPECT_EQ(res.result_int(), 206);
    EXPECT_EQ(h(res, vt::http::field::content_encoding), "");
    std::string body(res.body().view());
    EXPECT_NE(body.find("Content-Range: bytes 0-1/" + std::to_string(script.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\n" + script.substr(0, 2) + "\r\n"), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\n" + script.substr(5, 2) + "\r\n"), std::string::npos);
}

// HEAD announces the length of the form that GET would send, here the gzip one, with no body.
TEST_F(AssetForms, HeadAndRevalidationOfEitherForm) {
    vt::FileRequest head;
    head.path = "/app.js";
    head.method = vt::http::verb::head;
    head.gzip = true;
    vt::Response res = serve(head);
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(h(res, vt::http::field::content_length), std::to_string(packed.size()));
    EXPECT_TRUE(res.body().empty());

    // All four pairs of tag and form give a 304, as both tags stand for the same content. The ETag
    // sent back is that of the form this client would get now, so the file's tag with gzip taken
    // is answered with the gzip tag.
    for (const std::string& tag : {script_tag, vt::gzip_tag(script_tag)}) {
        for (bool gzip : {true, false}) {
            vt::FileRequest r;
            r.path = "/app.js";
            r.gzip = gzip;
            r.if_none_match = tag;
            vt::Response again = serve(r);
            EXPECT_EQ(again.result_int(), 304) << tag << " gzip " << gzip;
            EXPECT_EQ(h(again, vt::http::field::etag), gzip ? vt::gzip_tag(script_tag) : script_tag);
            EXPECT_EQ(h(again, vt::http::field::vary), "Accept-Encoding");
        }
    }
}

// With one form only there is nothing to choose, so Vary must be absent as well.
TEST_F(AssetForms, AFileWithoutAGzipFormIsSentAsItIs) {
    vt::FileRequest r;
    r.path = "/pic.png";
    r.gzip = true;
    vt::Response res = serve(r);
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(h(res, vt::http::field::content_encoding), "");
    EXPECT_EQ(h(res, vt::http::field::vary), "");
    EXPECT_EQ(res.body(), picture);
}

// What the build embedded: each gzip form is its file's bytes, and the big
// text files have one.
TEST(EmbeddedTree, GzipFormsAreTheirFilesBytes) {
    const vt::AssetTree& tree = vt::AssetTree::embedded();
    for (const std::string name : {"lib/globe-bundle.min.js", "js/core.js", "index.html", "style.css"}) {
        const vt::AssetNode* node = tree.find(name);
        ASSERT_TRUE(node) << name;
        ASSERT_FALSE(node->gzip.empty()) << name << " has no gzip form";
        // The form has to save more than a tenth: for 1000 bytes it must stay below 900.
        EXPECT_LT(node->gzip.size(), node->bytes.size() * 9 / 10) << name;
        EXPECT_EQ(vt::testing::gunzip(node->gzip), std::string(node->bytes)) << name;
    }
}

// The rows cover the epoch, a leap day in a century year and the last second of a year, where a
// slip in the calendar arithmetic would show.
TEST(HttpDate, ImfFixdate) {
    using namespace std::chrono;
    struct Case {
        std::int64_t unix_seconds;
        std::string text;
    };
    const Case cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
        {1766318400, "Sun, 21 Dec 2025 12:00:00 GMT"},
        {1798761599, "Thu, 31 Dec 2026 23:59:59 GMT"},
    };
    for (const auto& c : cases) {
        // The 999 ms added below must be cut off, not rounded up, or the last row would turn into
        // the next year.
        system_clock::time_point t{seconds(c.unix_seconds)};
        EXPECT_EQ(vt::http_date(t + milliseconds(999)), c.text);
        // Read back as the host reads dates (Retry-After): the same instant.
        EXPECT_EQ(vt::retry_after_delay(c.text, t - seconds(30)), seconds(30)) << c.text;
    }
}

}  // namespace
