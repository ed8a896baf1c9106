// The HTTP/1.1 server: one io_context per I/O thread (the first also holds the
// listener), each accepted connection handed to the next one in turn, one
// asynchronous session per connection, persistent connections, no time-outs.
// The gate decides every request on its I/O thread; what needs the disk or an
// upstream is carried on to a pool of worker threads, which start that work
// and return, so the I/O threads keep serving. The host's threads: main.cpp.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gate.hpp"

namespace vt {

namespace net = boost::asio;

// Limits of one request, not of time.
struct ServerLimits {
    std::size_t header_limit_bytes = 16384;
    std::uint64_t body_limit_bytes = 67108864;  // 64 MiB
    std::size_t worker_threads = 64;            // for the work the gate leaves (gate.hpp)
};

class Server {
public:
    explicit Server(ServerLimits limits = {});
    ~Server();

    // Open the listener; an error (the port is taken) leaves the server unusable.
    // A port that another listener holds is refused, so a second instance
    // really finds it taken.
    boost::system::error_code listen(const std::string& address, std::uint16_t port);
    std::uint16_t port() const;

    // Serve with the gate on io_threads threads (this one included) until
    // the listener breaks or stop().
    void run(Gate& gate, std::size_t io_threads);
    // Serve with the gate on io_threads background threads; stop() ends them.
    void start(Gate& gate, std::size_t io_threads);
    void stop();

    // Hardware threads, at least 2.
    static std::size_t default_io_threads();

private:
    void accept();
    // One context for each I/O thread after the first, kept running while idle.
    void make_contexts(std::size_t io_threads);
    // A thread for each of those contexts, and one for the listener's when first_too.
    void start_threads(bool first_too);
    void end_threads();
    net::io_context& next_context();

    Gate* gate_ = nullptr;
    ServerLimits limits_;
    // Contexts of the threads after the first, each run by one thread, so a connection's
    // handlers never run on two threads at once and need no strand. Declared before the
    // listener's context: a pending accept there holds a socket of one of these.
    std::vector<std::unique_ptr<net::io_context>> more_;
    net::io_context ioc_;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards_;
    std::size_t turn_ = 0;
    net::thread_pool workers_;
    net::ip::tcp::acceptor acceptor_;
    std::vector<std::thread> threads_;
    std::shared_ptr<net::steady_timer> retry_timer_;
};

}  // namespace vt
