// Path helpers: cleaning, percent-decoding, target splitting, escaping.
#include <gtest/gtest.h>

#include "paths.hpp"

namespace {

// Feeds literal inputs to the path and escaping helpers and compares exact results, mostly through
// tables of input and expected output. The helpers are called separately, without a server, so a
// failure points at one function. Expected strings are compared byte for byte, including trailing
// slashes, embedded zeros and the letter case of hex digits.
struct CleanCase {
    const char* in;
    const char* out;
};

TEST(CleanPath, ResolvesDotsAndSlashesAndNeverClimbsAboveRoot) {
    // A trailing slash survives only if the input ends in one: "/abc/def/.." gives "/abc" but
    // "/abc/def/../" gives "/abc/". In "/abc/../../../ghi/jkl/../../../mno" the first .. removes
    // abc, the next two find nothing left to remove, the later three remove jkl and ghi and stop
    // at the root again, and mno remains.
    const CleanCase cases[] = {
        {"", "/"},
        {"/", "/"},
        {"//", "/"},
        {"/abc", "/abc"},
        {"/abc/", "/abc/"},
        {"/a/b/c", "/a/b/c"},
        {"//abc", "/abc"},
        {"/abc//def//ghi", "/abc/def/ghi"},
        {"/abc//", "/abc/"},
        {"/./", "/"},
        {"/.", "/"},
        {"/abc/.", "/abc"},
        {"/abc/./def", "/abc/def"},
        {"/abc/def/..", "/abc"},
        {"/abc/def/../", "/abc/"},
        {"/abc/def/../ghi", "/abc/ghi"},
        {"/abc/def/../../..", "/"},
        {"/..", "/"},
        {"/../", "/"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"/abc/../../../ghi/jkl/../../../mno", "/mno"},
        {"abc", "/abc"},
        {"../x", "/x"},
        {"/...", "/..."},
        {"/..a/b..", "/..a/b.."},
        {"/a\\..\\b", "/a\\..\\b"},  // a backslash is a plain byte, not a separator
        {"/js/../style.css/", "/style.css/"},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::clean_path(c.in), c.out) << "input: " << c.in;
}

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
    struct Case {
        const char* in;
        bool ok;
        std::string out;
    };
    // Decoding can produce dots and slashes that were not visible before, as "/%2e%2E/" shows, so
    // path cleaning has to come after it. A plus sign stays a plus. The zero-byte row needs an
    // explicit length of 2, or the expected string would end after the slash.
    const Case cases[] = {
        {"/a%20b", true, "/a b"},
        {"/%2e%2E/", true, "/../"},
        {"/%2F", true, "//"},
        {"/a+b", true, "/a+b"},
        {"/%00", true, std::string("/\0", 2)},
        {"/%c3%a9", true, "/\xc3\xa9"},
        {"/%", false, ""},
        {"/%2", false, ""},
        {"/%zz", false, ""},
        {"/%g0", false, ""},
        {"/a%", false, ""},
    };
    for (const auto& c : cases) {
        auto got = vt::percent_decode(c.in);
        // Stops before the dereference below could touch an empty result.
        ASSERT_EQ(got.has_value(), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(*got, c.out) << c.in;
        }
    }
}

TEST(SplitTarget, OriginAndAbsoluteForms) {
    auto origin = vt::split_target("/vantorel/style.css?v=1");
    ASSERT_TRUE(origin);
    EXPECT_FALSE(origin->absolute);
    EXPECT_EQ(origin->path, "/vantorel/style.css");
    EXPECT_EQ(origin->query, "v=1");
    EXPECT_TRUE(origin->has_query);

    // has_query tells "/x?" from "/x"; the query text is empty in both.
    auto bare_query = vt::split_target("/x?");
    ASSERT_TRUE(bare_query);
    EXPECT_TRUE(bare_query->has_query);
    EXPECT_EQ(bare_query->query, "");

    auto absolute = vt::split_target("http://127.0.0.1:47813/vantorel/?a=b");
    ASSERT_TRUE(absolute);
    EXPECT_TRUE(absolute->absolute);
    EXPECT_EQ(absolute->authority, "127.0.0.1:47813");
    EXPECT_EQ(absolute->path, "/vantorel/");
    EXPECT_EQ(absolute->query, "a=b");

    auto no_path = vt::split_target("http://127.0.0.1:47813");
    ASSERT_TRUE(no_path);
    EXPECT_EQ(no_path->path, "/");

    // User information stays in the authority, so a comparison with the plain host and port does
    // not match.
    auto userinfo = vt::split_target("http://x@127.0.0.1:47813/");
    ASSERT_TRUE(userinfo);
    EXPECT_EQ(userinfo->authority, "x@127.0.0.1:47813");

    // The fragment is cut off first, so a question mark after the # does not start a query.
    auto fragment = vt::split_target("/a#b?c");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->path, "/a");
    EXPECT_FALSE(fragment->has_query);

    // Neither a leading slash nor a usable scheme before "://" means no result; a bare host and
    // port is refused too.
    for (const char* bad : {"", "*", "vantorel/", "://x/", "ht tp://x/", "127.0.0.1:47813"})
        EXPECT_FALSE(vt::split_target(bad)) << bad;
}

TEST(EscapeHeaderUrl, EncodesControlsSpaceAndNonAscii) {
    EXPECT_EQ(vt::escape_header_url("/plain/path?a=b"), "/plain/path?a=b");
    EXPECT_EQ(vt::escape_header_url("/a b"), "/a%20b");
    EXPECT_EQ(vt::escape_header_url("/\xc3\xa9"), "/%C3%A9");
    // Raw CR and LF would end the header line and let the rest be read as a header of its own. The
    // colon is kept; the space becomes %20.
    EXPECT_EQ(vt::escape_header_url("/x\r\nSet-Cookie: y"), "/x%0D%0ASet-Cookie:%20y");
}

TEST(HtmlEscape, EscapesMarkupCharacters) {
    // The ampersands of the produced entities must not be escaped again, so the text has to be
    // handled in a single pass.
    EXPECT_EQ(vt::html_escape(R"(<a href="x">&'</a>)"),
              "&lt;a href=&#34;x&#34;&gt;&amp;&#39;&lt;/a&gt;");
}

}  // namespace
