// Listener and I/O threads.
#include "server.hpp"

#include <algorithm>

#include "platform/listener.hpp"
#include "session.hpp"

namespace vt {

// Accepts connections on the first context and deals them out in turn to one context per I/O
// thread. After a successful listen, run or start stores the gate, makes the contexts and queues
// the first accept before launching threads, so the set of contexts is fixed by the time a handler
// chooses one. Each accept queues the next, which keeps the turn counter and retry timer on the
// listener's thread without a lock.
Server::Server(ServerLimits limits)
    : limits_(limits), workers_(limits.worker_threads), acceptor_(ioc_) {}

Server::~Server() { stop(); }

boost::system::error_code Server::listen(const std::string& address, std::uint16_t port) {
    boost::system::error_code ec;
    auto ip = net::ip::make_address(address, ec);
    if (ec) return ec;
    net::ip::tcp::endpoint endpoint(ip, port);
    acceptor_.open(endpoint.protocol(), ec);
    // Options that govern sharing a port must be in place before bind, and need an open socket.
    if (!ec) set_listener_options(acceptor_, ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        // A separate code keeps the first error for the caller.
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }
    return ec;
}

// After listening on port 0 this gives the port the system chose; without an open listener it
// gives 0.
std::uint16_t Server::port() const {
    boost::system::error_code ec;
    auto endpoint = acceptor_.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

std::size_t Server::default_io_threads() {
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

net::io_context& Server::next_context() {
    // Turns run on the listener's thread only.
    std::size_t n = more_.size() + 1;
    // With two extra contexts n is 3, and the turns go ioc_, more_[0], more_[1], then ioc_ again.
    std::size_t i = turn_++ % n;
    return i == 0 ? ioc_ : *more_[i - 1];
}

void Server::accept() {
    // The new socket belongs to the chosen context, while this handler runs on the listener's.
    acceptor_.async_accept(next_context(), [this](boost::system::error_code ec,
                                                  net::ip::tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
            ec == net::error::no_memory || ec == net::error::connection_aborted ||
            ec == net::error::connection_reset) {
            // Out of descriptors or a connection gone before its accept: try again shortly.
            retry_timer_ = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
            // The pause keeps a lasting shortage from becoming a busy loop; a cancelled wait
            // queues no accept.
            retry_timer_->async_wait([this](boost::system::error_code wait_ec) {
                if (!wait_ec) accept();
            });
            return;
        }
        if (ec) {
            // The listener broke: serving ends.
            ioc_.stop();
            return;
        }
        // The session starts on its own context's thread.
        auto session = std::make_shared<Session>(std::move(socket), *gate_, limits_, workers_);
        net::post(session->executor(), [session] { session->start(); });
        accept();
    });
}

void Server::make_contexts(std::size_t io_threads) {
    // Counting starts at 1 because ioc_ serves the first thread: 4 threads make three contexts, 0
    // or 1 make none.
    for (std::size_t i = 1; i < std::max<std::size_t>(1, io_threads); ++i) {
        more_.push_back(std::make_unique<net::io_context>(1));
        // Without a guard, run would return at once on a context that has no connection yet.
        guards_.push_back(net::make_work_guard(*more_.back()));
    }
}

void Server::start_threads(bool first_too) {
    if (first_too) threads_.emplace_back([this] { ioc_.run(); });
    for (auto& ctx : more_) threads_.emplace_back([c = ctx.get()] { c->run(); });
}

void Server::end_threads() {
    ioc_.stop();
    guards_.clear();
    for (auto& ctx : more_) ctx->stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void Server::run(Gate& gate, std::size_t io_threads) {
    gate_ = &gate;
    make_contexts(io_threads);
    accept();
    start_threads(false);
    ioc_.run();
    end_threads();
}

void Server::start(Gate& gate, std::size_t io_threads) {
    gate_ = &gate;
    make_contexts(io_threads);
    accept();
    start_threads(true);
}

void Server::stop() {
    net::post(ioc_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
    end_threads();
    // Let requests still waiting on an upstream finish before the gate goes away.
    workers_.join();
}

}  // namespace vt
