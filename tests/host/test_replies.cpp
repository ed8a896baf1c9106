// The standard error reply and the standard redirect reply.
#include <gtest/gtest.h>

#include "replies.hpp"

namespace {

using vt::http::field;
using vt::http::status;
using vt::http::verb;

// The 11 is Beast's way of writing HTTP/1.1.
vt::Request request(verb method, const char* target) {
    vt::Request req{method, target, 11};
    return req;
}

TEST(StandardErrorReply, TextWithNewlineAndKeepsEarlierHeaders) {
    vt::Response res;
    res.set(field::cache_control, "no-cache");
    // A stale length, which must not survive: the text has 18 characters and the added newline
    // makes 19. The content type set below it is replaced too, while the cache header has nothing
    // to do with the body and stays.
    res.set(field::content_length, "999");
    res.set(field::content_type, "image/png");
    vt::standard_error_reply(res, status::not_found, "404 page not found");
    EXPECT_EQ(res.result(), status::not_found);
    EXPECT_EQ(res[field::content_type], "text/plain; charset=utf-8");
    EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(res[field::cache_control], "no-cache");
    EXPECT_EQ(res.body(), "404 page not found\n");
    EXPECT_EQ(res[field::content_length], "19");
}

TEST(StandardRedirectReply, Table) {
    struct Case {
        verb method;
        // The path a relative target is resolved against; for targets that start with a slash or a
        // scheme it makes no difference.
        const char* request_target;
        const char* target;
        const char* location;
        const char* type;  // "" when none
        const char* body;
    };
    // The method decides what goes along: GET gets type and link, HEAD the type alone, POST
    // neither. For "/a/b/c" and "../d/" the base is "/a/b/", one step up is "/a/", and the result
    // "/a/d/" keeps its final slash. Steps above the root stop at "/". A raw CR LF would end the
    // Location line early, so it has to come out as %0D%0A.
    const Case cases[] = {
        {verb::get, "/favicon.ico", "/vantorel/", "/vantorel/", "text/html; charset=utf-8",
         "<a href=\"/vantorel/\">Found</a>.\n"},
        {verb::head, "/favicon.ico", "/vantorel/", "/vantorel/", "text/html; charset=utf-8", ""},
        {verb::post, "/favicon.ico", "/vantorel/", "/vantorel/", "", ""},
        {verb::get, "/members/forum.php", "https://site.example/members/forum.php",
         "https://site.example/members/forum.php", "text/html; charset=utf-8",
         "<a href=\"https://site.example/members/forum.php\">Found</a>.\n"},
        // A relative target resolves against the request path and is cleaned.
        {verb::get, "/a/b/c", "../d/", "/a/d/", "text/html; charset=utf-8",
         "<a href=\"/a/d/\">Found</a>.\n"},
        {verb::get, "/a/b", "x?q=1", "/a/x?q=1", "text/html; charset=utf-8",
         "<a href=\"/a/x?q=1\">Found</a>.\n"},
        {verb::get, "/a/", "../../..", "/", "text/html; charset=utf-8", "<a href=\"/\">Found</a>.\n"},
        // Bytes outside ASCII and controls are percent-encoded.
        {verb::get, "/x", "https://site.example/\xc3\xa9\r\n", "https://site.example/%C3%A9%0D%0A",
         "text/html; charset=utf-8", "<a href=\"https://site.example/%C3%A9%0D%0A\">Found</a>.\n"},
    };
    for (const auto& c : cases) {
        auto req = request(c.method, c.request_target);
        vt::Response res;
        vt::standard_redirect_reply(req, res, c.target, status::found);
        EXPECT_EQ(res.result(), status::found) << c.target;
        EXPECT_EQ(res[field::location], c.location) << c.target;
        // Beast gives an empty string for a header that is not there, so the "" in the table
        // matches a reply without a type.
        EXPECT_EQ(res[field::content_type], c.type) << c.target;
        EXPECT_EQ(res.body(), c.body) << c.target;
    }
}

TEST(StandardRedirectReply, KeepsAContentTypeAlreadySet) {
    auto req = request(verb::get, "/x");
    vt::Response res;
    res.set(field::content_type, "text/plain");
    // The link text is the reason phrase of the status passed in, here "Moved Permanently" and not
    // "Found". An earlier content type is kept, but the body is written all the same.
    vt::standard_redirect_reply(req, res, "/vantorel/", status::moved_permanently);
    EXPECT_EQ(res[field::content_type], "text/plain");
    EXPECT_EQ(res.body(), "<a href=\"/vantorel/\">Moved Permanently</a>.\n");
}

}  // namespace
