// The pure checks of the gate: Host, Origin, Sec-Fetch-Site and the raw request head.
#include <gtest/gtest.h>

#include "gate.hpp"
#include "raw_head.hpp"

namespace {

// The accepted values of the product's own settings.
const vt::Settings& real_settings() {
    // The lambda runs once, on the first call, and later calls return a reference to the same
    // const object, so the tests can share it without changing each other's settings. Address and
    // port are set over the defaults because the tests below spell them out as literals.
    static const vt::Settings s = [] {
        vt::Settings v = vt::Settings::defaults();
        v.listen_address = "127.0.0.1";
        v.listen_port = 47813;
        return v;
    }();
    return s;
}

TEST(HostCheck, OnlyTheExactLoopbackAddressAndPort) {
    const std::string s = real_settings().accepted_host();
    // Fatal on purpose: the lists below are near misses of this exact string, so refusing them
    // would prove little if the settings produced another one.
    ASSERT_EQ(s, "127.0.0.1:47813");
    EXPECT_TRUE(vt::host_allowed("127.0.0.1:47813", s));
    for (const char* host : {"", "127.0.0.1", "127.0.0.1:", "127.0.0.1:47814", "127.0.0.1:047813",
                             "127.0.0.1:4781", "127.0.0.1.:47813", "127.1:47813", "0.0.0.0:47813",
                             "[::1]:47813", "localhost:47813", "LOCALHOST:47813", "127.0.0.1:47813 ",
                             " 127.0.0.1:47813", "127.0.0.1:47813.", "x@127.0.0.1:47813",
                             "127.0.0.1:47813@evil.example", "127.0.0.1:47813/", "127.0.0.2:47813",
                             "2130706433:47813", "0x7f.0.0.1:47813"})
        EXPECT_FALSE(vt::host_allowed(host, s)) << '"' << host << '"';
}

TEST(OriginCheck, AbsentEmptyOrExactlyTheAppOrigin) {
    const std::string s = real_settings().accepted_origin();
    ASSERT_EQ(s, "http://127.0.0.1:47813");
    // An empty string stands for a request without the header, which must pass.
    for (const char* origin : {"", "http://127.0.0.1:47813"})
        EXPECT_TRUE(vt::origin_allowed(origin, s)) << '"' << origin << '"';
    for (const char* origin :
         {"null", "http://127.0.0.1:47813/", "https://127.0.0.1:47813", "http://127.0.0.1",
          "http://localhost:47813", "http://127.0.0.1:47813.evil.example", "http://evil.example",
          "HTTP://127.0.0.1:47813", "http://127.0.0.1:47814", "http://[::1]:47813",
          "http://127.0.0.1:47813, http://evil.example", " http://127.0.0.1:47813",
          "file://", "http://127.0.0.1:047813"})
        EXPECT_FALSE(vt::origin_allowed(origin, s)) << '"' << origin << '"';
}

TEST(FetchSiteCheck, RefusesPagesOfOtherSitesOnly) {
    // What browsers send for our own pages and for what the user typed or the program opened,
    // and what tools send (nothing), pass; so does a value no browser sends.
    for (const char* value : {"", "same-origin", "none", " same-origin ", "same-origin, none", "cross-origin",
                              "same-origin-ish", "cross-sites", "Cross-Site", "SAME-SITE"})
        EXPECT_TRUE(vt::fetch_site_allowed(value)) << '"' << value << '"';
    // One refused entry anywhere in a comma-separated value is enough, with blanks around it
    // ignored and empty entries harmless: "none,same-site" fails because of its second entry.
    // Entries are compared whole and by case, which is why "cross-sites" and "Cross-Site" pass
    // above.
    for (const char* value : {"cross-site", "same-site", " cross-site", "same-site\t",
                              "same-origin, cross-site", "none,same-site", ",cross-site", "cross-site,"})
        EXPECT_FALSE(vt::fetch_site_allowed(value)) << '"' << value << '"';
}

TEST(RawHead, PassesOrdinaryHeads) {
    EXPECT_EQ(vt::check_raw_head("GET / HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\n"), vt::HeadVerdict::ok);
    EXPECT_EQ(vt::check_raw_head("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\n"),
              vt::HeadVerdict::ok);
    // A head with no Host line passes here, so this check alone does not ensure that one is
    // present.
    EXPECT_EQ(vt::check_raw_head("GET / HTTP/1.0\r\n\r\n"), vt::HeadVerdict::ok);
}

// Each head can be read in two ways: repeated Host or Content-Length, even with equal values,
// folded lines, a bare LF or CR, or both Content-Length and Transfer-Encoding, in either order.
TEST(RawHead, RefusesWhatTheParserWouldLetThrough) {
    const char* heads[] = {
        "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nhOsT: a\r\n\r\n",
        "GET / HTTP/1.1\r\nHost:\r\n 127.0.0.1:47813\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nX: 1\r\n\tcontinued\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\rX: b\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n",
        "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\nHost: a\r\n\r\n",
    };
    for (const char* head : heads) EXPECT_EQ(vt::check_raw_head(head), vt::HeadVerdict::bad) << head;
    EXPECT_EQ(vt::check_raw_head(std::string_view("GET /\0 HTTP/1.1\r\nHost: a\r\n\r\n", 31)),
              vt::HeadVerdict::bad);
}

TEST(RawHead, ExpectContinue) {
    EXPECT_TRUE(vt::expects_continue("POST / HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\n\r\n"));
    // Name and value match without regard to case, and blanks around the value are optional.
    EXPECT_TRUE(vt::expects_continue("POST / HTTP/1.1\r\nexpect:100-Continue \r\n\r\n"));
    EXPECT_FALSE(vt::expects_continue("POST / HTTP/1.0\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_FALSE(vt::expects_continue("POST / HTTP/1.1\r\nExpect: 200-ok\r\n\r\n"));
    EXPECT_FALSE(vt::expects_continue("POST / HTTP/1.1\r\nX-Expect: 100-continue\r\n\r\n"));
    // The blank line ends the head, so a matching line after it belongs to the body and does not
    // count.
    EXPECT_FALSE(vt::expects_continue("POST / HTTP/1.1\r\nHost: a\r\n\r\nExpect: 100-continue\r\n"));
}

}  // namespace
