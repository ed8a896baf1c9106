// Outgoing proxies on ephemeral loopback ports that remember what they were
// asked for: an HTTP proxy that answers every request itself, and a SOCKS
// server (versions 4, 4a and 5, names or addresses) that connects whatever
// it is asked for to one loopback port.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "loopback_server.hpp"

namespace vt::testing {

// What a proxy was asked for, one entry a line; thread-safe.
class AskedLog {
public:
    void add(const std::string& what);
    std::string text();

private:
    std::mutex lock_;
    std::string text_;
};

// Answers every request with 200 "proxied" and closes; remembers each
// request target (the absolute address, or host:port of a CONNECT).
class RecordingHttpProxy {
public:
    RecordingHttpProxy();
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::string asked() { return asked_.text(); }

private:
    void handle(int client);
    AskedLog asked_;
    LoopbackServer server_;  // last: it calls handle() until it goes
};

// A SOCKS server without authentication. Remembers each destination as
// "a.b.c.d:port", "[v6]:port" or "name:port", and relays it to `target`.
class RecordingSocksServer {
public:
    explicit RecordingSocksServer(std::uint16_t target);
    // scheme://127.0.0.1:port, for a scheme of socks4, socks4a, socks5 or socks5h.
    std::string address(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(server_.port());
    }
    std::string asked() { return asked_.text(); }

private:
    void handle(int client, const std::atomic<bool>& stop);
    bool socks4(int client, std::string& destination);
    bool socks5(int client, std::string& destination);
    void relay_to_target(int client, const std::atomic<bool>& stop, bool v5);

    std::uint16_t target_;
    AskedLog asked_;
    LoopbackServer server_;  // last: it calls handle() until it goes
};

}  // namespace vt::testing
