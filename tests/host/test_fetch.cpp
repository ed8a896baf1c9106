// The libcurl fetcher against the fixture upstream server on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fetch.hpp"
#include "fixture_upstream.hpp"

namespace {

using vt::testing::FixtureUpstream;
using vt::testing::fixture_body;

// Settings that name the fixture as every source base: the one loopback
// address the fetcher may connect to.
vt::Settings test_settings(const std::string& base) {
    vt::Settings s;
    // The site base is set beside the source bases because it is a separate setting.
    s.upstream = vt::UpstreamBases::all(base);
    s.site_base_address = base;
    return s;
}

class Fetch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(up.running()) << "fixture upstream server did not start"; }
    vt::FetchResult get(const std::string& path) { return fetcher->fetch(up.base() + path); }

    // The order of these three members matters: the settings take their addresses from the running
    // server, and the fetcher is made from the settings.
    FixtureUpstream up;
    vt::Settings settings = test_settings(up.base());
    std::unique_ptr<vt::Fetcher> fetcher = vt::make_fetcher(settings);
};

TEST_F(Fetch, AnswersBodyAndContentTypeWithTheUserAgent) {
    vt::FetchResult r = get("/kiwisdr_com.js");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
    EXPECT_EQ(r.typ, "application/javascript");
    std::string headers = up.last_headers("/kiwisdr_com.js");
    // The search text runs to the closing quote, so the whole header value is compared and nothing
    // may follow the product page's address.
    EXPECT_NE(headers.find("\"user-agent\":\"Vantorel/1.0 (+" + settings.product_page_address() + ")\""),
              std::string::npos) << headers;
    // Only gzip is offered, even if the libcurl in use could decode more.
    EXPECT_NE(headers.find("\"accept-encoding\":\"gzip\""), std::string::npos) << headers;
    EXPECT_EQ(headers.find("cookie"), std::string::npos) << headers;
}

TEST_F(Fetch, ContentTypeIsTheFirstValueAsSentOrEmpty) {
    up.mode("path=/v2/mil&type=application/json;%20charset=x-fixture");
    vt::FetchResult typed = get("/v2/mil");
    ASSERT_TRUE(typed.ok()) << typed.error;
    // The parameter after the semicolon is kept as it came; the value is not cut down to the bare
    // media type.
    EXPECT_EQ(typed.typ, "application/json; charset=x-fixture");

    up.mode("path=/v2/mil&notype=1");
    vt::FetchResult untyped = get("/v2/mil");
    ASSERT_TRUE(untyped.ok()) << untyped.error;
    // A missing header gives an empty string, not a guessed type, and the fetch still succeeds.
    EXPECT_EQ(untyped.typ, "");
    EXPECT_EQ(untyped.body, fixture_body("v2/mil.json"));
}

TEST_F(Fetch, GzipIsDecoded) {
    up.mode("gzip=1");
    vt::FetchResult r = get("/activestations.xml");
    ASSERT_TRUE(r.ok()) << r.error;
    // The body is compared with the plain fixture file, so compressed bytes passed through would
    // fail here.
    EXPECT_EQ(r.body, fixture_body("activestations.xml"));
    EXPECT_EQ(r.typ, "text/xml");
}

TEST_F(Fetch, OnlyStatus200Succeeds) {
    // Other 2xx codes are failures too: a 206, for example, would bring only part of a body. A 304
    // fails here because no validators were sent.
    for (int status : {201, 204, 206, 302, 304, 400, 404, 500, 503}) {
        up.mode("path=/v2/mil&status=" + std::to_string(status));
        vt::FetchResult r = get("/v2/mil");
        EXPECT_FALSE(r.ok()) << status;
        // The error text has to name the status, so that whoever reads it can tell a 404 from a
        // 503.
        EXPECT_NE(r.error.find(std::to_string(status)), std::string::npos) << r.error;
        EXPECT_EQ(r.body, "") << status;  // the body is not read
    }
}

// An empty body alone is no sign of failure; callers have to go by ok().
TEST_F(Fetch, EmptyBodyWith200IsSuccess) {
    up.mode("path=/v2/mil&bytes=0");
    vt::FetchResult r = get("/v2/mil");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "");
}

TEST_F(Fetch, TenRedirectsAreFollowedAndTheEleventhFails) {
    up.mode("path=/v2/mil&redirect=10");
    vt::FetchResult ten = get("/v2/mil");
    ASSERT_TRUE(ten.ok()) << ten.error;
    EXPECT_EQ(ten.body, fixture_body("v2/mil.json"));
    // Ten redirects and the final answer are all requests for this one path, hence 11.
    EXPECT_EQ(up.count("/v2/mil"), 11);
    // The user agent goes along to the last address.
    EXPECT_NE(up.last_headers("/v2/mil").find("Vantorel/1.0"), std::string::npos);

    up.mode("path=/v2/mil&redirect=11");
    EXPECT_FALSE(get("/v2/mil").ok());
}

TEST_F(Fetch, BodyIsCutAt60MiBWithoutError) {
    up.mode("path=/big&bytes=70000000");
    vt::FetchResult r = get("/big");
    ASSERT_TRUE(r.ok()) << r.error;
    // 60 * 1024 * 1024 bytes. The source sends 70000000, so the last 7085440 are dropped, and ok()
    // does not reveal the cut.
    EXPECT_EQ(r.body.size(), 62914560u);
    EXPECT_EQ(r.body.find_first_not_of('x'), std::string::npos);
}

TEST_F(Fetch, BodyOfExactlyTheLimitIsWhole) {
    settings.body_limit_bytes = 1000;
    // The fixture's own fetcher was made before the limit changed, so a new one is made from the
    // changed settings.
    auto small = vt::make_fetcher(settings);
    // Pairs of bytes sent and bytes expected around a limit of 1000: 1000 arrive whole, 1001 lose
    // one byte, and 250000 are cut to the same 1000.
    for (auto [bytes, want] : {std::pair{999, 999}, {1000, 1000}, {1001, 1000}, {250000, 1000}}) {
        up.mode("path=/big&bytes=" + std::to_string(bytes));
        vt::FetchResult r = small->fetch(up.base() + "/big");
        ASSERT_TRUE(r.ok()) << bytes << ": " << r.error;
        EXPECT_EQ(r.body.size(), static_cast<std::size_t>(want)) << bytes;
    }
}

// The limit runs over the whole transfer. One that only watched for silence would never fire on
// the first source, whose pauses last just 50 ms.
TEST_F(Fetch, TimeLimitCoversTheWholeBody) {
    settings.fetch_timeout_seconds = 1;
    auto quick = vt::make_fetcher(settings);
    // Headers at once, then one byte every 50 ms for 200 bytes: 10 s in all.
    up.mode("path=/slow&trickle=50&bytes=200");
    vt::FetchResult trickled = quick->fetch(up.base() + "/slow");
    EXPECT_FALSE(trickled.ok());
    EXPECT_LT(trickled.body.size(), 200u);

    up.mode("path=/slow&stall=1");
    EXPECT_FALSE(quick->fetch(up.base() + "/slow").ok());
}

TEST_F(Fetch, TransportFailuresAreErrors) {
    // In turn: a loopback port where nothing is expected to listen, a name under .invalid, which
    // is reserved never to resolve, two schemes libcurl can support but the fetcher must not
    // accept, and text that is no address.
    for (std::string address : {"http://127.0.0.1:1/x", "http://fixture-host.invalid/x", "ftp://127.0.0.1/x",
                                "file:///etc/passwd", "not an address"}) {
        vt::FetchResult r = fetcher->fetch(address);
        EXPECT_FALSE(r.ok()) << address;
        EXPECT_FALSE(r.error.empty()) << address;
    }
}

TEST_F(Fetch, ConnectionsAreReused) {
    ASSERT_TRUE(get("/v2/mil").ok());
    int before = up.connections();
    // The request before the loop has opened the connection, and these five have to share it. If
    // each opened its own, the count would rise by 6 instead of 1.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(get("/v2/mil").ok());
    EXPECT_EQ(up.connections(), before + 1);  // +1: the control request itself
}

// Proxy variables are read from the environment when the client is made.
class ProxyEnv : public Fetch {
protected:
    // Tests also call this halfway through to drop one set of variables before trying the next.
    // Unsetting a variable that is not set does no harm.
    void TearDown() override {
        for (auto name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"})
            ::unsetenv(name);
    }
    // The variables are set before the fetcher is made, because that is when they are read. setenv
    // copies the value, so the strings in the list need not outlive the call.
    std::unique_ptr<vt::Fetcher> with_env(std::initializer_list<std::pair<const char*, std::string>> vars) {
        for (auto& [name, value] : vars) ::setenv(name, value.c_str(), 1);
        return vt::make_fetcher(settings);
    }
};

TEST_F(ProxyEnv, EitherCaseOfTheVariablesIsUsed) {
    // The fixture server answers absolute-form requests, so it serves as a proxy:
    // the made-up host can only be reached through it.
    for (const char* name : {"HTTP_PROXY", "http_proxy"}) {
        auto f = with_env({{name, up.base()}});
        vt::FetchResult r = f->fetch("http://fixture-host.invalid/kiwisdr_com.js");
        EXPECT_TRUE(r.ok()) << name << ": " << r.error;
        EXPECT_EQ(r.body, fixture_body("kiwisdr_com.js"));
        // Without this the first spelling would still be set in the second round and could do its
        // work for it.
        TearDown();
    }
}

TEST_F(ProxyEnv, NoProxyAndLoopbackBypassTheProxy) {
    // The proxy works, but the host is exempt from it. The fetcher has to go direct, where the
    // made-up name does not resolve, so failure is the proof.
    auto bypassed = with_env({{"HTTP_PROXY", up.base()}, {"NO_PROXY", "fixture-host.invalid"}});
    EXPECT_FALSE(bypassed->fetch("http://fixture-host.invalid/kiwisdr_com.js").ok());
    TearDown();

    // Here the proof is the other way round: nothing is expected to answer at this proxy, so the
    // fetch can succeed only if a loopback address goes past it.
    auto dead_proxy = with_env({{"HTTP_PROXY", "http://127.0.0.1:1"}, {"https_proxy", "http://127.0.0.1:1"}});
    vt::FetchResult r = dead_proxy->fetch(up.base() + "/kiwisdr_com.js");
    EXPECT_TRUE(r.ok()) << r.error;
}

TEST_F(ProxyEnv, HttpsProxyDoesNotServePlainHttp) {
    // The address below is plain http, so this variable does not apply and the made-up host cannot
    // be reached.
    auto f = with_env({{"HTTPS_PROXY", up.base()}});
    EXPECT_FALSE(f->fetch("http://fixture-host.invalid/kiwisdr_com.js").ok());
}

TEST(ProxyConfig, ChoosesBySchemeLoopbackAndNoProxy) {
    struct Case { const char* no_proxy; const char* scheme; const char* host; const char* want; };
    const Case cases[] = {
        {"", "http", "example.org", "http://p:1"},
        {"", "HTTP", "Example.ORG", "http://p:1"},
        {"", "https", "example.org", "http://s:2"},
        {"", "ftp", "example.org", ""},
        {"", "http", "localhost", ""},
        {"", "http", "127.0.0.1", ""},
        {"", "http", "127.200.3.4", ""},
        {"", "http", "[::1]", ""},
        {"", "http", "128.0.0.1", "http://p:1"},
        {"", "http", "", ""},
        {"*", "http", "example.org", ""},
        {"example.org", "http", "example.org", ""},
        {"example.org", "http", "api.example.org", ""},
        {"example.org", "http", "example.org.", ""},
        {".example.org", "http", "example.org", ""},
        {"example.org", "http", "badexample.org", "http://p:1"},
        {"example.org:8080", "http", "example.org", ""},
        {" other.test , example.org ", "https", "example.org", ""},
        {"other.test,,", "https", "example.org", "http://s:2"},
        {"10.0.0.0/8", "http", "10.20.30.40", ""},
        {"10.0.0.0/8", "http", "11.0.0.1", "http://p:1"},
        {"10.0.0.0/8", "http", "ten.example", "http://p:1"},
        {"0.0.0.0/0", "http", "8.8.8.8", ""},
        {"10.0.0.0/33", "http", "10.0.0.1", "http://p:1"},
        {"EXAMPLE.org", "http", "Api.Example.ORG", ""},
        {"10.1.2.3", "http", "10.1.2.3", ""},
        {"10.1.2.3", "http", "10.1.2.30", "http://p:1"},
        {"[::2]:80", "http", "[::2]", ""},
        {"*.example.org", "http", "a.example.org", "http://p:1"},  // not a pattern
        {"example.org", "http", "example.org.evil.test", "http://p:1"},
    };
    for (const auto& c : cases) {
        vt::ProxyConfig p{"http://p:1", "http://s:2", c.no_proxy};
        EXPECT_EQ(p.proxy_for(c.scheme, c.host), c.want) << c.no_proxy << " / " << c.scheme << "://" << c.host;
    }
    vt::ProxyConfig none{};
    EXPECT_EQ(none.proxy_for("http", "example.org"), "");
}

TEST(ProxyConfig, VariablesInEitherCaseUpperFirst) {
    const char* names[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"};
    // The machine running the tests may have proxy variables of its own, and any left in place
    // would mix with the ones set below.
    for (const char* n : names) unsetenv(n);
    setenv("http_proxy", "low:1", 1);
    setenv("HTTPS_PROXY", "up:2", 1);
    // HTTPS is set in both cases with different values, so the result shows which wins. HTTP is
    // set only in lower case, to show the fallback.
    setenv("https_proxy", "low:2", 1);
    setenv("no_proxy", "example.com", 1);
    auto p = vt::ProxyConfig::from_environment();
    for (const char* n : names) unsetenv(n);
    EXPECT_EQ(p.http, "low:1");
    EXPECT_EQ(p.https, "up:2");
    EXPECT_EQ(p.no_proxy, "example.com");
}

TEST(FetchTls, TestCaIsTrustedAndSelfSignedIsRefused) {
    vt::testing::TempDir dir;
    vt::testing::TestCerts certs = vt::testing::make_test_certs(dir.path());
    ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
    FixtureUpstream signed_up(certs.server_cert, certs.server_key);
    FixtureUpstream self_up(certs.self_cert, certs.self_key);
    ASSERT_TRUE(signed_up.running() && self_up.running());

    vt::Settings s = test_settings(signed_up.tls_base());
    // The self-signed server is named as a source as well, so its address is one the fetcher may
    // connect to and the refusal below can only be due to its certificate.
    s.upstream.set("iem", self_up.tls_base());
    // Made before the extra CA file is set, so the same signed server has to be refused at first.
    auto plain = vt::make_fetcher(s);
    EXPECT_FALSE(plain->fetch(signed_up.tls_base() + "/kiwisdr_com.js").ok());

    s.extra_ca_file = certs.ca;
    auto trusting = vt::make_fetcher(s);
    vt::FetchResult ok = trusting->fetch(signed_up.tls_base() + "/kiwisdr_com.js");
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.body, fixture_body("kiwisdr_com.js"));
    vt::FetchResult refused = trusting->fetch(self_up.tls_base() + "/kiwisdr_com.js");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.body, "");
}

}  // namespace

// A refetch with a copy's validators: the source's 304 is a success without a
// body; validators it does not know, or none, bring the whole answer; a
// validator that would end its header line early is not sent at all.
TEST(FetchConditional, ValidatorsAskForA304AndOnlyMatchingOnesGetIt) {
    FixtureUpstream up;
    ASSERT_TRUE(up.running()) << "fixture upstream server did not start";
    auto fetcher = vt::make_fetcher(test_settings(up.base()));
    const std::string path = "/products/noaa-planetary-k-index.json";
    up.mode("path=" + path + "&validators=1");
    vt::FetchResult first = fetcher->fetch(up.base() + path);
    ASSERT_TRUE(first.ok()) << first.error;
    // The cases below are built from this value. If it were empty, the first of them would send no
    // condition at all.
    ASSERT_FALSE(first.etag.empty());
    EXPECT_EQ(first.last_modified, "Mon, 21 Dec 2026 12:00:00 GMT");
    EXPECT_FALSE(first.not_modified);

    struct Case {
        const char* what;
        vt::Validators sent;
        bool not_modified;
        const char* header_seen;  // in the request, or "" for neither condition
    };
    // With both validators the check looks for If-None-Match, which HTTP gives precedence over the
    // date. The last case carries a line break, so the fetcher has to drop the validator and fetch
    // as if it had none.
    const Case cases[] = {
        {"the ETag it gave", {first.etag, ""}, true, "if-none-match"},
        {"the date it gave", {"", first.last_modified}, true, "if-modified-since"},
        {"both", {first.etag, first.last_modified}, true, "if-none-match"},
        {"another ETag", {"\"other\"", ""}, false, "if-none-match"},
        {"none", {"", ""}, false, ""},
        {"a value that would add a header line", {first.etag + "\r\nX-Added: 1", ""}, false, ""},
    };
    for (const Case& c : cases) {
        vt::FetchResult r = fetcher->fetch_if(up.base() + path, c.sent);
        // After a conditional request a 304 counts as success, so callers must look at
        // not_modified before they use the body, which is then empty.
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
        EXPECT_EQ(r.not_modified, c.not_modified) << c.what;
        EXPECT_EQ(r.body, c.not_modified ? "" : fixture_body("products/noaa-planetary-k-index.json")) << c.what;
        // The ETag is filled in on a 304 too, so a caller can carry it over to the next refetch.
        EXPECT_EQ(r.etag, first.etag) << c.what;
        std::string headers = up.last_headers(path);
        if (*c.header_seen) EXPECT_NE(headers.find(c.header_seen), std::string::npos) << c.what << headers;
        else EXPECT_EQ(headers.find("if-"), std::string::npos) << c.what << headers;
        // Searched in lower case, the form in which the fixture server records header names.
        EXPECT_EQ(headers.find("x-added"), std::string::npos) << c.what << headers;
    }
}
