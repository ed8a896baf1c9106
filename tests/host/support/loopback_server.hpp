// A small TCP server on 127.0.0.1 for tests that stand in for a proxy, a
// script host or an upstream: a few threads (one unless told) accept and
// hand each connection to a handler, one at a time per thread; plus the pieces such handlers need (exact reads, a
// connection to a loopback port, a relay between two sockets).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vt::testing {

class LoopbackServer {
public:
    // Listens on the port (0: an ephemeral one); `handle` gets each accepted
    // socket, on one of `threads` threads, and the server closes it afterwards.
    LoopbackServer(std::uint16_t port, std::function<void(int fd, const std::atomic<bool>& stop)> handle,
                   int threads = 1);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::function<void(int, const std::atomic<bool>&)> handle_;
    std::vector<std::thread> threads_;
};

// Read exactly n bytes; false at the end of the stream or an error.
bool read_exactly(int fd, void* buf, std::size_t n);
// Read up to and including the blank line that ends an HTTP head; "" when none comes.
std::string read_head(int fd);
// A socket connected to 127.0.0.1:port, or -1.
int connect_loopback(std::uint16_t port);
// Copy bytes both ways until one side ends or `stop` is set.
void relay(int a, int b, const std::atomic<bool>& stop);
// Another program on a port: reads the request's head, then writes `answer`
// and closes, or with no answer holds the connection until the asker gives up.
void answer_or_hold(int fd, const std::string& answer, const std::atomic<bool>& stop);

}  // namespace vt::testing
