// Revalidation of the asset tree: a strong tag per file from the build,
// 304 for a matching If-None-Match, no-cache kept; If-Range by the tag.
#include <gtest/gtest.h>

#include <set>

#include "assets.hpp"
#include "etag.hpp"
#include "http_client.hpp"
#include "test_server.hpp"

namespace {

using vt::testing::request_text;
using vt::testing::send_raw;

// Checks revalidation in layers: the two header comparisons on plain strings, then the tags stored
// in the embedded tree, then whole exchanges with a running server. If-None-Match ignores a W/
// prefix, while If-Range demands the exact strong tag, because a range joined to a merely
// equivalent copy could corrupt it.
TEST(Etag, ComparisonsOfTheTwoHeaders) {
    const std::string tag = "\"abc\"";
    // The quotes belong to the tag and letter case counts, so abc without quotes and "ABC" both
    // miss.
    const std::pair<const char*, bool> none_match[] = {
        {"\"abc\"", true}, {"W/\"abc\"", true}, {"*", true}, {" \"x\" , \"abc\" ", true},
        {"\"abd\"", false}, {"abc", false}, {"", false}, {"\"ABC\"", false}, {"\"x\", W/\"y\"", false},
    };
    for (auto [header, want] : none_match) EXPECT_EQ(vt::none_match_hits(header, tag), want) << header;
    EXPECT_FALSE(vt::none_match_hits("*", ""));  // no tag: never a match
    EXPECT_TRUE(vt::if_range_hits("\"abc\"", tag));
    EXPECT_FALSE(vt::if_range_hits("W/\"abc\"", tag));
    // A date is a legal If-Range value, but here it counts as no match.
    EXPECT_FALSE(vt::if_range_hits("Tue, 01 Dec 2026 00:00:00 GMT", tag));
}

TEST(Etag, EveryEmbeddedFileHasAStrongTagOfItsContent) {
    const auto& tree = vt::AssetTree::embedded();
    std::set<std::string_view> seen;
    int files = 0;
    // These names have no leading slash, so find must accept this form too.
    for (const char* name : {"index.html", "style.css", "js/core.js", "globe.html", "lib/globe-bundle.min.js"}) {
        const vt::AssetNode* node = tree.find(name);
        ASSERT_TRUE(node) << name;
        // 32 characters plus the two quotes checked below; a weak tag would start with W instead.
        EXPECT_EQ(node->etag.size(), 34u) << name;
        EXPECT_EQ(node->etag.front(), '"');
        EXPECT_EQ(node->etag.back(), '"');
        seen.insert(node->etag);
        ++files;
    }
    // A set drops duplicates, so equal counts mean that no two of these files share a tag.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(files));
}

class Revalidation : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::AssetTree::embedded()};
    vt::testing::Reply ask(std::string_view target, std::string extra = {}, std::string_view method = "GET") {
        // A reply to HEAD has no body even when it states a length, so the client is told which
        // method was used. Each header line in extra must end with its own line break.
        return send_raw(server.port(), request_text(method, target, server.host(), extra), method == "HEAD");
    }
};

TEST_F(Revalidation, MatchingTagAnswers304AndAnyOtherTheFile) {
    for (const char* path : {"/vantorel/style.css", "/vantorel/lib/globe-bundle.min.js", "/vantorel/"}) {
        vt::testing::Reply first = ask(path);
        ASSERT_EQ(first.status, 200u) << path;
        std::string tag = first.header("ETag");
        ASSERT_FALSE(tag.empty()) << path;
        EXPECT_EQ(first.header("Cache-Control"), "no-cache");

        for (std::string method : {"GET", "HEAD"}) {
            vt::testing::Reply again = ask(path, "If-None-Match: " + tag + "\r\n", method);
            EXPECT_EQ(again.status, 304u) << path << " " << method;
            EXPECT_EQ(again.body, "");
            EXPECT_EQ(again.header("ETag"), tag);
            EXPECT_EQ(again.header("Cache-Control"), "no-cache");
            // A 304 may leave the length out or give 0; any other value fails.
            EXPECT_FALSE(again.has("Content-Length") && again.header("Content-Length") != "0");
        }
        vt::testing::Reply other = ask(path, "If-None-Match: \"an-old-copy\"\r\n");
        EXPECT_EQ(other.status, 200u);
        EXPECT_EQ(other.body, first.body);
    }
}

TEST_F(Revalidation, IfRangeWithTheTagGivesTheRange) {
    std::string tag = ask("/vantorel/style.css").header("ETag");
    vt::testing::Reply part = ask("/vantorel/style.css", "Range: bytes=0-9\r\nIf-Range: " + tag + "\r\n");
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(part.body.size(), 10u);
    // When If-Range misses, the Range header is ignored and the full file comes with 200.
    vt::testing::Reply whole = ask("/vantorel/style.css", "Range: bytes=0-9\r\nIf-Range: \"other\"\r\n");
    EXPECT_EQ(whole.status, 200u);
}

}  // namespace
