// Requests that cannot be understood, cut-off and held connections: each
// ends in a reply or a closed connection, and the server keeps serving.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "fixture_tree.hpp"
#include "http_client.hpp"
#include "platform/fd_limit.hpp"
#include "test_server.hpp"

namespace {

using vt::testing::Connection;
using vt::testing::request_text;
using vt::testing::send_raw;

// Sends raw bytes to a live test server to check how broken, oversized, cut-off, pipelined and
// held-open requests end. GoogleTest builds a new fixture, and so a new server, for each TEST_F
// and destroys it after the test body, so the Connection locals of a test are gone before its
// server is. A test drives its own connections and, where survival is the point, also calls
// expect_still_serving, which pings without using them. The large-reply test is a plain TEST
// because it needs a server over its own asset tree.
class Hardening : public ::testing::Test {
protected:
    vt::testing::TestServer server{vt::testing::fixture_tree()};

    // The after text only labels failures, so a loop can tell which round broke the server. The
    // ASSERT here returns from this helper alone: the calling test records the failure and runs
    // on.
    void expect_still_serving(const std::string& after) {
        auto ping = send_raw(server.port(), request_text("GET", "/ping", server.host()));
        ASSERT_TRUE(ping.ok) << "after " << after << ": " << ping.error;
        EXPECT_EQ(ping.status, 204u) << "after " << after;
    }
};

TEST_F(Hardening, MalformedRequestsGet400AndTheConnectionCloses) {
    const std::string H = server.host();
    struct Case {
        const char* name;
        std::string bytes;
        unsigned status;
        // False means the connection must survive the error reply and answer another request; the
        // loop below picks its second check by this flag.
        bool closes = true;  // the head itself was broken; the gate's own 400s keep the connection
    };
    // Rows rely on the default closes = true unless they say otherwise; the three that pass false
    // have a well-formed head and only a target that is refused. The NUL row gives the length 32
    // because a plain literal would end at the embedded zero: 14 bytes up to the slash, 1 for the
    // NUL, 9 for the version with its space, 2 for the line end and 6 for the Host name. Changing
    // that text means recounting.
    const Case cases[] = {
        {"garbage line", "GARBAGE\r\n\r\n", 400},
        {"no version", "GET /vantorel/\r\nHost: " + H + "\r\n\r\n", 400},
        {"unknown version", "GET /vantorel/ HTTP/9.9\r\nHost: " + H + "\r\n\r\n", 400},
        {"space in target", "GET /vantorel/a b HTTP/1.1\r\nHost: " + H + "\r\n\r\n", 400},
        {"NUL in target", std::string("GET /vantorel/\0 HTTP/1.1\r\nHost: ", 32) + H + "\r\n\r\n", 400},
        {"NUL in a header", "GET /vantorel/ HTTP/1.1\r\nHost: " + H + "\r\nX: a" + std::string(1, '\0') + "\r\n\r\n", 400},
        {"header without colon", "GET /vantorel/ HTTP/1.1\r\nHost: " + H + "\r\nbroken\r\n\r\n", 400},
        {"space before colon", "GET /vantorel/ HTTP/1.1\r\nHost : " + H + "\r\n\r\n", 400},
        {"bad percent-encoding", "GET /vantorel/%G1 HTTP/1.1\r\nHost: " + H + "\r\n\r\n", 400, false},
        {"asterisk target", "OPTIONS * HTTP/1.1\r\nHost: " + H + "\r\n\r\n", 400, false},
        {"authority target", "CONNECT 127.0.0.1:1 HTTP/1.1\r\nHost: " + H + "\r\n\r\n", 400, false},
        {"length and chunked", "POST /vantorel/api.php HTTP/1.1\r\nHost: " + H +
             "\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"two lengths", "POST /vantorel/api.php HTTP/1.1\r\nHost: " + H +
             "\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"bad length", "POST /vantorel/api.php HTTP/1.1\r\nHost: " + H + "\r\nContent-Length: x\r\n\r\n", 400},
        {"bad chunk", "POST /vantorel/api.php HTTP/1.1\r\nHost: " + H +
             "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"body over the limit", "POST /vantorel/api.php HTTP/1.1\r\nHost: " + H +
             "\r\nContent-Length: 999999999999\r\n\r\n", 413},
    };
    for (const auto& c : cases) {
        // A new connection per row, since most rows leave theirs closed.
        Connection conn(server.port());
        auto r = conn.exchange(c.bytes);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.closes) {
            EXPECT_TRUE(conn.closed_by_peer()) << c.name;
        } else {
            // A ping on the same connection shows that the refused request was consumed whole and
            // that no leftover bytes are parsed as the next one.
            EXPECT_EQ(conn.exchange(request_text("GET", "/ping", H)).status, 204u) << c.name;
        }
        expect_still_serving(c.name);
    }
}

TEST_F(Hardening, OversizedHeadGets431) {
    // The two sizes bracket the head limit: a 20000-byte header value must be refused and a
    // 15000-byte one accepted, so a changed limit has to stay between them or both numbers must
    // move.
    std::string big = request_text("GET", "/vantorel/", server.host(), "X-Big: " + std::string(20000, 'a') + "\r\n");
    Connection conn(server.port());
    auto r = conn.exchange(big);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 431u);
    EXPECT_TRUE(conn.closed_by_peer());
    // Just under the limit is fine.
    auto fits = send_raw(server.port(), request_text("GET", "/vantorel/", server.host(),
                                                     "X-Big: " + std::string(15000, 'a') + "\r\n"));
    EXPECT_EQ(fits.status, 200u);
    expect_still_serving("oversized head");
}

TEST_F(Hardening, CutOffConnectionsLeaveNothingBehind) {
    // The head promises 10 body bytes but only 3 follow, so even the uncut text is an unfinished
    // request.
    const std::string full = request_text("POST", "/vantorel/api.php", server.host(), "Content-Length: 10\r\n") + "abc";
    // The cuts fall before the first byte, after one byte, inside the request line, 7 bytes before
    // the end (the 3 body bytes and the 4 bytes before them are missing) and after everything,
    // where the server still waits for 7 body bytes.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{10}, full.size() - 7, full.size()}) {
        {
            Connection conn(server.port());
            conn.send(full.substr(0, cut));
        }  // closed mid-request
        expect_still_serving("a cut at " + std::to_string(cut));
    }
}

TEST_F(Hardening, PersistentAndPipelinedRequests) {
    Connection conn(server.port());
    const std::string H = server.host();
    // Three requests in one write; the replies come back in order.
    conn.send(request_text("GET", "/ping", H) + request_text("GET", "/vantorel/style.css", H) +
              request_text("HEAD", "/vantorel/api.php", H));
    EXPECT_EQ(conn.read().status, 204u);
    auto css = conn.read();
    EXPECT_EQ(css.status, 200u);
    EXPECT_EQ(css.body, vt::testing::fixture_file("style.css"));
    // A reply to HEAD has no body even when its headers state a length, so the reader is told so;
    // otherwise it could wait for bytes that never come or take them from the next reply.
    auto head = conn.read(true);
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.body, "");
    // Empty lines between requests are ignored; a chunked body is read whole.
    auto chunked = conn.exchange("\r\nPOST /vantorel/api.php HTTP/1.1\r\nHost: " + H +
                                 "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 200u);
    // Refusals and errors of the gate keep the connection.
    EXPECT_EQ(conn.exchange(request_text("GET", "/vantorel/", "localhost")).status, 403u);
    EXPECT_EQ(conn.exchange(request_text("GET", "/vantorel/nope", H)).status, 404u);
    EXPECT_EQ(conn.exchange(request_text("GET", "/vantorel/%zz", H)).status, 400u);
    // A last ordinary request proves that the 403, 404 and 400 above left the connection usable
    // and in step.
    EXPECT_EQ(conn.exchange(request_text("GET", "/ping", H)).status, 204u);
    // Connection: close is honoured.
    auto last = conn.exchange(request_text("GET", "/ping", H, "Connection: close\r\n"));
    EXPECT_EQ(last.status, 204u);
    EXPECT_TRUE(conn.closed_by_peer());
}

TEST_F(Hardening, ExpectContinueGetsTheGoAheadBeforeTheBody) {
    Connection conn(server.port());
    // Only the head goes out here. The body is held back until the interim reply has been read, so
    // a server that waited for the body first would never get it.
    conn.send(request_text("POST", "/vantorel/api.php", server.host(),
                           "Expect: 100-continue\r\nContent-Length: 4\r\n"));
    auto interim = conn.read();
    ASSERT_TRUE(interim.ok) << interim.error;
    EXPECT_EQ(interim.status, 100u);
    conn.send("abcd");
    // The final reply is a second, separate message after the 100 on the same connection.
    auto r = conn.read();
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body.size(), 37u);
}

TEST_F(Hardening, Http10ClosesUnlessAskedToKeepAlive) {
    Connection once(server.port());
    // HTTP/1.0 closes by default, so without a Connection header the server must hang up after the
    // reply.
    auto r = once.exchange("GET /vantorel/style.css HTTP/1.0\r\nHost: " + server.host() + "\r\n\r\n");
    EXPECT_EQ(r.status, 200u);
    EXPECT_TRUE(once.closed_by_peer());
    Connection kept(server.port());
    auto k = kept.exchange("GET /ping HTTP/1.0\r\nHost: " + server.host() + "\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(k.status, 204u);
    // This second request shows that the first one's keep-alive was honoured. It does not ask for
    // keep-alive itself, and only its status is checked.
    EXPECT_EQ(kept.exchange("GET /ping HTTP/1.0\r\nHost: " + server.host() + "\r\n\r\n").status, 204u);
}

// Clients that leave while a large reply is being written.
TEST(HardeningLargeReplies, ClientsThatLeaveMidReplyDoNotHurtTheServer) {
    // 4 MiB is meant to be more than can be handed over in one go while nobody reads, so that the
    // server is still writing when the client goes. The statics live until the process ends,
    // longer than the server made from them.
    static const std::string big(4 * 1024 * 1024, 'x');
    static const vt::AssetTree tree = vt::AssetTree::from_files({{"big.js", big}});
    vt::testing::TestServer server(tree);
    for (int i = 0; i < 20; ++i) {
        Connection conn(server.port());
        conn.send(request_text("GET", "/vantorel/big.js", server.host()));
    }  // each closed with the reply unread
    // Reading one full reply afterwards checks that the abandoned ones did not cut short or spoil
    // later replies.
    auto whole = send_raw(server.port(), request_text("GET", "/vantorel/big.js", server.host()));
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.body.size(), big.size());
}

// Reads the resident memory of the whole process, client-side connections included. The line looks
// like "VmRSS:   12345 kB": substr(6) drops the label, and stoul skips the blanks and stops before
// the unit. Where /proc does not exist the loop never runs and the result is 0, so both readings
// are 0 and the growth check passes without measuring anything.
std::size_t resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

TEST_F(Hardening, TwoThousandHeldConnectionsWhilePingAnswers) {
    // Must come before the loop: the 2000 client sockets stay open together, and a common default
    // limit on Linux is 1024 descriptors.
    vt::raise_open_file_limit();
    constexpr int held = 2000;
    std::size_t before = resident_kib();
    // Owns the connections, and so keeps them open until the test ends.
    std::vector<std::unique_ptr<Connection>> conns;
    conns.reserve(held);
    // Stops inside a header value, so the head is incomplete and the server has to keep waiting
    // for the rest.
    const std::string partial = "GET /vantorel/style.css HTTP/1.1\r\nHost: " + server.host() + "\r\nX-Slow: ";
    for (int i = 0; i < held; ++i) {
        auto c = std::make_unique<Connection>(server.port());
        ASSERT_TRUE(c->connected()) << "connection " << i;
        c->send(partial);
        conns.push_back(std::move(c));
        // Pings after 500, 1000, 1500 and 2000 connections, so a failure shows roughly at what
        // load it began.
        if (i % 500 == 499) expect_still_serving(std::to_string(i + 1) + " held connections");
    }
    // Give the server a moment to read what the held connections sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    expect_still_serving("all held connections");
    // The sizes are unsigned, so subtracting min(after, before) gives 0 when memory shrank instead
    // of wrapping to a huge number. The bound is 2000 * 64 = 128000 KiB of growth.
    std::size_t after = resident_kib();
    // Bounded: well under 64 KiB per held connection, sanitizer overhead included.
    EXPECT_LT(after - std::min(after, before), std::size_t{held} * 64) << before << " KiB -> " << after << " KiB";
    RecordProperty("resident_kib_before", static_cast<int>(before));
    RecordProperty("resident_kib_after", static_cast<int>(after));
    // The held requests still complete when their heads do.
    for (int i = 0; i < held; i += 400) {
        conns[i]->send("1\r\n\r\n");
        auto r = conns[i]->read();
        EXPECT_EQ(r.status, 200u) << "held connection " << i;
    }
}

}  // namespace
