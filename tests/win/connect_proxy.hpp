// A CONNECT proxy for the Wine tests: tunnels every CONNECT to one loopback
// port and remembers the targets it was asked for.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "loopback_server.hpp"

namespace vt::wine {

class ConnectProxy {
public:
    ConnectProxy(std::uint16_t port, std::uint16_t target);
    bool ok() const { return server_.ok(); }
    // "host:port" lines, one per CONNECT.
    std::string asked();

private:
    void handle(int client, const std::atomic<bool>& stop);

    std::uint16_t target_;
    std::mutex lock_;    // guards asked_
    std::string asked_;
    vt::testing::LoopbackServer server_;  // last: it calls handle() until it goes
};

}  // namespace vt::wine
