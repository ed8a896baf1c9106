// The outbound policy with a scripted one-hop client in place of libcurl or
// WinHTTP: which hops are asked, through which proxy, checked how, and where
// the redirect loop stops. Both platforms run this same policy.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "outbound.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The settings name one loopback base, which every rule lets through exactly.
vt::Settings settings() {
    // The tests below lean on these numbers: 45 seconds for the whole fetch, and ten redirects.
    vt::Settings s;
    s.upstream = vt::UpstreamBases::all("http://127.0.0.1:27824");
    s.site_base_address = "http://127.0.0.1:27824";
    s.fetch_timeout_seconds = 45;
    s.fetch_redirect_limit = 10;
    return s;
}

// A client that answers from a script. An answer is "body:TEXT",
// "redirect:LOCATION" (a 302), "noplace" (a 302 without Location) or
// "status:N"; an address without one answers 404. Every hop is written down
// as "address direct" (checked against the rule on connecting), or
// "address via PROXY", with " at PINNED" when the proxy is handed an address.
class ScriptedHops final : public vt::HopClient {
public:
    std::map<std::string, std::string> answers;
    // A host that is not listed has no proxy, and its hop goes direct.
    std::map<std::string, std::string> proxies;              // host -> proxy value
    // Kept in the given order, because the policy takes the first address that its rule allows.
    std::map<std::string, std::vector<std::string>> names;   // host -> address literals
    std::set<std::string> schemes{"http", "socks4", "socks4a", "socks5", "socks5h"};
    std::vector<std::string> hops;
    std::vector<Clock::time_point> deadlines;
    // Mutable because resolve() is const but still has to note what it was asked.
    mutable std::vector<bool> ipv4_only_asked;
    // Borrowed from the caller of hop(); read it only while the Outbound that made the call is
    // alive.
    const vt::AddressRule* rule_seen = nullptr;
    // The time the policy sees when a test hands it this clock. Only hop() moves it, so a test
    // never waits.
    Clock::time_point now{};
    Clock::duration hop_takes = 1s;

    // Without "://", or when split_base() cannot read the host and port, there are no parts.
    std::optional<vt::AddressParts> parts(const std::string& address) const override {
        auto mark = address.find("://");
        vt::HostPort hp;
        if (mark == std::string::npos || !vt::split_base(address, hp)) return std::nullopt;
        return vt::AddressParts{address.substr(0, mark), hp.host, hp.port};
    }
    std::string proxy_for(const std::string&, const vt::AddressParts& parts) override {
        auto it = proxies.find(parts.host);
        return it == proxies.end() ? "" : it->second;
    }
    bool speaks_proxy(std::string_view scheme) const override { return schemes.count(std::string(scheme)) > 0; }
    // Stands in for name lookup: texts that are no address literal are skipped, IPv6 is left out
    // when only IPv4 is wanted, and an unknown name gives an empty list.
    std::vector<vt::Endpoint> resolve(std::string_view host, std::uint16_t port, bool ipv4_only) const override {
        ipv4_only_asked.push_back(ipv4_only);
        std::vector<vt::Endpoint> out;
        auto it = names.find(std::string(host));
        if (it == names.end()) return out;
        for (const std::string& text : it->second) {
            auto literal = vt::address_literal(text);
            if (literal && !(ipv4_only && literal->v6)) out.push_back({*literal, port});
        }
        return out;
    }
    // Writes the hop down, lets its time pass, then answers. The time moves before the return, so
    // the policy finds the clock already advanced when it looks at the answer.
    vt::FetchResult hop(const vt::Hop& hop) override {
        std::string seen = hop.address;
        // A direct hop without a rule is written as "unchecked", which no expected list contains,
        // so a forgotten check fails the test.
        if (hop.proxy) seen += " via " + hop.proxy->address();
        else if (hop.connect_rule) seen += " direct";
        else seen += " unchecked";
        if (!hop.pinned.empty()) seen += " at " + hop.pinned;
        // Shows a connect rule handed along with a proxy. No row expects this: on such a hop the
        // connection goes to the proxy, so the target must be checked before the hop is asked.
        if (hop.proxy && hop.connect_rule) seen += " and checked";
        hops.push_back(seen);
        deadlines.push_back(hop.deadline);
        if (hop.connect_rule) rule_seen = hop.connect_rule;
        now += hop_takes;
        vt::FetchResult out;
        auto it = answers.find(hop.address);
        // The prefixes "body:", "redirect:" and "status:" are 5, 9 and 7 characters long, which
        // are the offsets used in the substr calls below.
        std::string answer = it == answers.end() ? "status:404" : it->second;
        if (answer.rfind("body:", 0) == 0) {
            out.body = answer.substr(5);
            out.typ = "text/plain";
            return out;
        }
        if (answer.rfind("redirect:", 0) == 0) out.location = answer.substr(9), out.status = 302;
        else if (answer == "noplace") out.status = 302;
        else out.status = std::stoi(answer.substr(7)), out.retry_after = "7";
        // Redirects get an error text too, so the policy has to look at the location before it
        // takes the error as final. A body returns earlier and leaves the error empty.
        out.error = "status " + std::to_string(out.status);
        return out;
    }
};

// Holds copies, since the client that recorded the hops is gone when run() returns.
struct Outcome {
    vt::FetchResult result;
    std::vector<std::string> hops;
};

// The schemes come last and have a default, so only the row about a proxy the client does not
// speak has to name them.
struct Case {
    const char* what;
    std::string start;
    std::map<std::string, std::string> answers;
    std::map<std::string, std::string> proxies;
    std::map<std::string, std::vector<std::string>> names;
    std::string error;  // "" for a body
    std::vector<std::string> hops;
    std::set<std::string> schemes{"http", "socks4", "socks4a", "socks5", "socks5h"};
};

// Plays one row through a fresh policy and returns its result with the hops it asked.
Outcome run(const Case& c) {
    auto client = std::make_unique<ScriptedHops>();
    // Taken before the move: the Outbound then owns the client, which stays at the same place, so
    // the reference holds until the end of this function.
    ScriptedHops& hops = *client;
    hops.answers = c.answers;
    hops.proxies = c.proxies;
    hops.names = c.names;
    hops.schemes = c.schemes;
    vt::Outbound outbound(settings(), std::move(client), [&hops] { return hops.now; });
    vt::FetchResult result = outbound.fetch(c.start);
    return {result, hops.hops};
}

// How a hop is checked depends on who resolves the name. A direct hop carries the rule to the
// connection; an HTTP, socks4a or socks5h proxy resolves the name itself, so the host is checked
// as written; for socks4 and socks5 the name is resolved here and an allowed address is handed
// over.
TEST(OutboundPolicy, EachHopTakesItsOwnProxyAndIsCheckedAgainstIt) {
    const std::string proxy = "http://proxy.example:3128";
    const Case cases[] = {
        {"direct, then a hop through an HTTP proxy",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:http://b.example/2"}, {"http://b.example/2", "body:B"}},
         {{"b.example", proxy}},
         {},
         "",
         {"http://a.example/1 direct", "http://b.example/2 via http://proxy.example:3128"}},
        {"through a proxy, then direct",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:https://b.example/2"}, {"https://b.example/2", "body:B"}},
         {{"a.example", proxy}},
         {},
         "",
         {"http://a.example/1 via http://proxy.example:3128", "https://b.example/2 direct"}},
        {"a relative Location, resolved against the hop that sent it",
         "http://a.example/d/1?q",
         {{"http://a.example/d/1?q", "redirect:../2?r"}, {"http://a.example/2?r", "body:A"}},
         {},
         {},
         "",
         {"http://a.example/d/1?q direct", "http://a.example/2?r direct"}},
        {"a proxied hop may not name localhost",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:http://localhost:27824/x"}},
         {{"localhost", proxy}},
         {},
         "refused host",
         {"http://a.example/1 direct"}},
        {"a proxied hop may not name a private literal in any form",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:http://0x0a.1/x"}},
         {{"0x0a.1", proxy}},
         {},
         "refused host",
         {"http://a.example/1 direct"}},
        {"a proxied hop may name exactly a base of the settings",
         "http://127.0.0.1:27824/1",
         {{"http://127.0.0.1:27824/1", "body:F"}},
         {{"127.0.0.1", proxy}},
         {},
         "",
         {"http://127.0.0.1:27824/1 via http://proxy.example:3128"}},
        {"socks5 is handed the first address of the name that the rule allows",
         "http://a.example/1",
         {{"http://a.example/1", "body:A"}},
         {{"a.example", "socks5://socks.example"}},
         {{"a.example", {"10.0.0.1", "[::1]", "93.184.216.34"}}},
         "",
         {"http://a.example/1 via socks5://socks.example:1080 at 93.184.216.34"}},
        {"socks5 to a name with no allowed address asks nothing",
         "http://a.example/1",
         {{"http://a.example/1", "body:A"}},
         {{"a.example", "socks5://socks.example"}},
         {{"a.example", {"127.0.0.1", "[fd00::1]"}}},
         "refused address",
         {}},
        {"socks5 after a direct hop: the redirect's name is resolved and checked",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:http://inside.example/2"}},
         {{"inside.example", "socks5://socks.example:1080"}},
         {{"inside.example", {"192.168.1.1"}}},
         "refused address",
         {"http://a.example/1 direct"}},
        {"socks4 is handed an IPv4 address only",
         "http://a.example/1",
         {{"http://a.example/1", "body:A"}},
         {{"a.example", "socks4://socks.example:1080"}},
         {{"a.example", {"[2606:4700::1]", "93.184.216.34"}}},
         "",
         {"http://a.example/1 via socks4://socks.example:1080 at 93.184.216.34"}},
        {"socks5h resolves the name itself: the name is checked, not resolved here",
         "http://a.example/1",
         {{"http://a.example/1", "body:A"}},
         {{"a.example", "socks5h://socks.example:1080"}},
         {{"a.example", {"10.0.0.1"}}},
         "",
         {"http://a.example/1 via socks5h://socks.example:1080"}},
        {"socks4a may not name localhost",
         "http://localhost:8080/1",
         {},
         {{"localhost", "socks4a://socks.example:1080"}},
         {},
         "refused host",
         {}},
        {"a proxy scheme the client does not speak",
         "http://a.example/1",
         {},
         {{"a.example", "socks5://socks.example"}},
         {{"a.example", {"93.184.216.34"}}},
         "proxy scheme socks5 not supported",
         {},
         {"http"}},
        {"a proxy value that names no host",
         "http://a.example/1",
         {},
         {{"a.example", "http://:3128"}},
         {},
         "proxy value not understood",
         {}},
        {"a redirect to another scheme is not followed",
         "http://a.example/1",
         {{"http://a.example/1", "redirect:ftp://b.example/2"}},
         {},
         {},
         "redirect to another scheme",
         {"http://a.example/1 direct"}},
        {"a first address of another scheme is not asked",
         "file:///etc/passwd",
         {},
         {},
         {},
         "not an http or https address",
         {}},
    };
    for (const Case& c : cases) {
        Outcome r = run(c);
        EXPECT_EQ(r.result.error, c.error) << c.what;
        // The whole list is compared, so a hop that was refused must not show up as asked.
        EXPECT_EQ(r.hops, c.hops) << c.what;
        // No Location may be left over, not even when the redirect was refused.
        EXPECT_EQ(r.result.location, "") << c.what;
        if (c.error.empty()) {
            EXPECT_FALSE(r.result.body.empty()) << c.what;
        }
    }
}

// Comparing with a list of one also proves that the name is looked up once for the hop, not again
// for each check.
TEST(OutboundPolicy, SocksIsAskedForIpv4AddressesOnlyOverSocks4) {
    for (auto [proxy, ipv4_only] : {std::pair{"socks4://s.example", true}, std::pair{"socks5://s.example", false}}) {
        auto client = std::make_unique<ScriptedHops>();
        ScriptedHops& hops = *client;
        hops.proxies = {{"a.example", proxy}};
        hops.names = {{"a.example", {"93.184.216.34"}}};
        vt::Outbound outbound(settings(), std::move(client));
        outbound.fetch("http://a.example/1");
        EXPECT_EQ(hops.ipv4_only_asked, std::vector<bool>{ipv4_only}) << proxy;
    }
}

TEST(OutboundPolicy, ADirectHopIsCheckedAgainstTheSettingsRule) {
    auto client = std::make_unique<ScriptedHops>();
    ScriptedHops& hops = *client;
    hops.answers = {{"http://a.example/1", "body:A"}};
    vt::Outbound outbound(settings(), std::move(client));
    outbound.fetch("http://a.example/1");
    // Stays null if the hop was asked without a rule; the test has to stop here before the pointer
    // is used.
    ASSERT_NE(hops.rule_seen, nullptr);
    // The rule handed over is the one of these settings: their base is excepted.
    auto fixture = vt::address_literal("127.0.0.1");
    // Differs from the base of the settings in the address alone. The port is the same below, so a
    // rule that let all of loopback through would fail.
    auto other = vt::address_literal("127.0.0.2");
    EXPECT_TRUE(hops.rule_seen->allows(*fixture, 27824));
    EXPECT_FALSE(hops.rule_seen->allows(*other, 27824));
}

// A chain of `redirects` redirects, then a body.
Case chain(int redirects) {
    // The schemes are left to their default. For chain(2) the script is /0 to /1, /1 to /2, and a
    // body at /2.
    Case c{"chain", "http://a.example/0", {}, {}, {}, "", {}};
    for (int i = 0; i < redirects; ++i)
        c.answers["http://a.example/" + std::to_string(i)] = "redirect:/" + std::to_string(i + 1);
    c.answers["http://a.example/" + std::to_string(redirects)] = "body:end";
    return c;
}

// Ten redirects take eleven hops, because the first address is no redirect. With eleven, the
// eleventh hop still answers with a redirect, and there the loop stops.
TEST(OutboundPolicy, TenRedirectsAreFollowedAndAnEleventhIsNot) {
    Outcome ten = run(chain(10));
    EXPECT_TRUE(ten.result.ok()) << ten.result.error;
    EXPECT_EQ(ten.result.body, "end");
    EXPECT_EQ(ten.hops.size(), 11u);
    Outcome eleven = run(chain(11));
    EXPECT_EQ(eleven.result.error, "too many redirects");
    EXPECT_EQ(eleven.hops.size(), 11u);  // the twelfth address is never asked
    // The status of the last 302 is not passed on: the error is the policy's own, not the answer
    // of a server.
    EXPECT_EQ(eleven.result.status, 0);
}

// With 20 s a hop the clock stands at 20, 40 and 60 s after each. At 40 there is time left, so the
// third hop is asked; at 60 the 45 s are over and the fourth is not.
TEST(OutboundPolicy, OneDeadlineCoversEveryHop) {
    auto client = std::make_unique<ScriptedHops>();
    ScriptedHops& hops = *client;
    hops.answers = chain(5).answers;
    hops.hop_takes = 20s;  // the third hop ends past the 45 s of the whole exchange
    // Read before the fetch, as the hops move this clock.
    const Clock::time_point start = hops.now;
    vt::Outbound outbound(settings(), std::move(client), [&hops] { return hops.now; });
    vt::FetchResult r = outbound.fetch("http://a.example/0");
    EXPECT_EQ(r.error, "timed out");
    ASSERT_EQ(hops.hops.size(), 3u);
    // Every hop gets the same end point; a deadline counted from the start of each hop would fail
    // from the second on.
    for (auto deadline : hops.deadlines) EXPECT_EQ(deadline, start + 45s);
}

// A 302 without Location and a 304 lead nowhere, so the policy returns them like any other status,
// after one hop.
TEST(OutboundPolicy, AnAnswerThatIsNotFollowedIsTheFetchsAnswer) {
    struct Answer {
        const char* script;
        int status;
        std::string error, retry_after;
    };
    // The script gives a Retry-After only to "status:N" answers, which is why the first row
    // expects none.
    const Answer answers[] = {
        {"noplace", 302, "status 302", ""},      // a redirect without Location
        {"status:503", 503, "status 503", "7"},  // Retry-After passed on as sent
        {"status:304", 304, "status 304", "7"},
    };
    for (const Answer& a : answers) {
        Outcome r = run({a.script, "http://a.example/1", {{"http://a.example/1", a.script}}, {}, {}, "", {}});
        EXPECT_EQ(r.result.status, a.status) << a.script;
        EXPECT_EQ(r.result.error, a.error) << a.script;
        EXPECT_EQ(r.result.retry_after, a.retry_after) << a.script;
        EXPECT_EQ(r.hops.size(), 1u) << a.script;
    }
}

}  // namespace
