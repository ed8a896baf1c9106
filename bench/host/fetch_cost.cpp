// The cost of one outbound fetch through the host's fetcher against a raw
// socket loop, both on one kept-alive loopback connection to the same tiny
// server (a thread in this program), same request count. Prints the ratio.
//   fetch-cost [requests]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fetch.hpp"
#include "settings.hpp"

namespace {

std::atomic<int> accepted{0};
const std::string body(1024, 'x');
const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;

// Answer every request on a connection with the same reply, until it closes.
void serve(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string in;
    char buf[8192];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = in.find("\r\n\r\n")) != std::string::npos) {
            in.erase(0, end + 4);
            if (::write(fd, reply.data(), reply.size()) < 0) return;
        }
    }
    ::close(fd);
}

int listen_any(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) return -1;
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// The raw loop: one connection, write the request, read one whole reply.
double raw_loop(std::uint16_t port, int count) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    const std::string req = "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nUser-Agent: raw\r\nAccept-Encoding: gzip\r\n\r\n";
    std::vector<char> buf(reply.size());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (::write(fd, req.data(), req.size()) < 0) return -1;
        std::size_t got = 0;
        while (got < reply.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n <= 0) return -1;
            got += static_cast<std::size_t>(n);
        }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    return s;
}

double fetch_loop(vt::Fetcher& f, std::uint16_t port, int count) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        vt::FetchResult r = f.fetch(url);
        if (!r.ok() || r.body.size() != body.size()) return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::uint16_t port = 0;
    int lfd = listen_any(port);
    if (lfd < 0) return 1;
    std::thread([lfd] {
        while (true) {
            int fd = ::accept(lfd, nullptr, nullptr);
            if (fd < 0) return;
            ++accepted;
            std::thread(serve, fd).detach();
        }
    }).detach();

    // The loop's address is the source base, the one loopback address the fetcher may reach.
    vt::Settings settings;
    settings.upstream = vt::UpstreamBases::all("http://127.0.0.1:" + std::to_string(port));
    auto fetcher = vt::make_fetcher(settings);
    fetch_loop(*fetcher, port, 200);  // warm-up: connect once
    raw_loop(port, 200);
    int before = accepted.load();
    double best_fetch = 1e9, best_raw = 1e9;
    for (int round = 0; round < 3; ++round) {  // interleaved rounds, best of each
        double f = fetch_loop(*fetcher, port, count);
        double r = raw_loop(port, count);
        if (f < 0 || r < 0) {
            std::printf("fetch-cost: a request failed\n");
            return 1;
        }
        best_fetch = std::min(best_fetch, f);
        best_raw = std::min(best_raw, r);
    }
    int fetch_connections = accepted.load() - before - 3;  // the raw loop opens one per round
    std::printf("outbound fetch   %8.1f us/request\n", best_fetch / count * 1e6);
    std::printf("raw socket loop  %8.1f us/request\n", best_raw / count * 1e6);
    std::printf("fetch / raw      %8.2fx (goal <= 1.5x); new fetch connections during the runs: %d\n",
                best_fetch / best_raw, fetch_connections);
    return 0;
}
