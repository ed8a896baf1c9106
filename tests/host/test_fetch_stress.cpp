// Many request threads on one fetcher against a loopback upstream that churns
// its connections: answers that close the connection, answers that keep it,
// answers after which the server drops a connection it said it would keep,
// connections closed while idle, and redirects. Every fetch gets its own
// answer; under the debug build's sanitizers any unsafe use of one
// connection by two threads at once shows as a report that ends the test.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fetch.hpp"
#include "loopback_server.hpp"

namespace {

// An HTTP/1.1 server on an ephemeral 127.0.0.1 port with a few workers, each
// serving one connection at a time. The path says how to answer:
//   /keep/<n>      "keep <n>", the connection kept
//   /close/<n>     "close <n>" with Connection: close, then closed
//   /drop/<n>      "drop <n>" as if kept, then closed all the same
//   /redirect/<n>  302 to /keep/<n>, the connection kept
// A kept connection idle for a moment is closed too.
class ChurningUpstream {
public:
    explicit ChurningUpstream(int workers)
        : server_(0, [this](int fd, const std::atomic<bool>& stop) { serve(fd, stop); }, workers) {}

    bool ok() const { return server_.ok(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    int connections() const { return connections_; }
    int requests() const { return requests_; }

private:
    // Requests on one connection until it is to be closed or stays idle.
    void serve(int client, const std::atomic<bool>& stop) {
        ++connections_;
        std::string in;
        char buf[4096];
        while (!stop) {
            std::size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) return;  // idle: closed under the client
                ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0) return;
                in.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            std::string head = in.substr(0, end);
            in.erase(0, end + 4);
            ++requests_;
            std::size_t start = head.find(' ') + 1;
            std::string path = head.substr(start, head.find(' ', start) - start);
            std::size_t slash = path.find('/', 1);
            std::string kind = path.substr(1, slash - 1), n = path.substr(slash + 1);
            std::string reply;
            if (kind == "redirect") {
                reply = "HTTP/1.1 302 Found\r\nLocation: /keep/" + n + "\r\nContent-Length: 0\r\n\r\n";
            } else {
                std::string body = kind + " " + n;
                reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n" + (kind == "close" ? "Connection: close\r\n" : "") +
                        "\r\n" + body;
            }
            if (::write(client, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
            if (kind == "close" || kind == "drop") return;
        }
    }

    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    vt::testing::LoopbackServer server_;  // last: it calls serve() until it goes
};

TEST(FetchStress, ThreadsSharingTheFetcherOverChurningConnectionsEachGetTheirAnswer) {
    // The smallest load that showed a connection cache shared between threads
    // (a use after free) in every run, with libcurl itself built with the
    // sanitizer as bench/host/asan-soak.sh builds it and runs this test.
    constexpr int threads = 16, fetches = 100;
    ChurningUpstream up(threads * 2);
    ASSERT_TRUE(up.ok());
    vt::Settings settings;
    settings.upstream = vt::UpstreamBases::all(up.base());
    settings.site_base_address = up.base();
    auto fetcher = vt::make_fetcher(settings);

    const char* kinds[] = {"keep", "close", "drop", "redirect", "keep"};
    std::atomic<int> wrong{0};
    std::vector<std::string> first_wrong(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < fetches; ++i) {
                std::string kind = kinds[(t + i) % 5], n = std::to_string(t * fetches + i);
                vt::FetchResult r = fetcher->fetch(up.base() + "/" + kind + "/" + n);
                std::string want = (kind == "redirect" ? std::string("keep") : kind) + " " + n;
                if (!r.ok() || r.body != want) {
                    ++wrong;
                    if (first_wrong[t].empty()) first_wrong[t] = kind + "/" + n + ": " + (r.ok() ? r.body : r.error);
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    std::string seen;
    for (const auto& s : first_wrong)
        if (!s.empty()) seen += s + "\n";
    EXPECT_EQ(wrong, 0) << seen;
    // Kept connections were asked again.
    EXPECT_LT(up.connections(), up.requests());
}

}  // namespace
