// Start and stop of the in-process server.
#include "test_server.hpp"

#include <stdexcept>

namespace vt::testing {

// Binds an ephemeral loopback port before building the gate, because the gate is handed settings
// that must already name the real port. The shared counter starts at 1000 and stays alive through
// the clock's lambda.
TestServer::TestServer(const AssetTree& tree, Upstream* upstream, Settings settings)
    : settings_(std::move(settings)), now_(std::make_shared<std::atomic<std::int64_t>>(1000)) {
    auto now = now_;
    clock_ = std::make_unique<LastSeenClock>([now] { return now->load(); });
    settings_.listen_address = "127.0.0.1";
    if (server_.listen(settings_.listen_address, 0)) throw std::runtime_error("listen failed");
    settings_.listen_port = server_.port();
    gate_ = std::make_unique<Gate>(settings_, *clock_, tree, upstream);
    server_.start(*gate_, 2);
}

TestServer::~TestServer() { server_.stop(); }

}  // namespace vt::testing
