// The CONNECT proxy of the Wine tests.
#include "connect_proxy.hpp"

#include <unistd.h>

namespace vt::wine {

// Members are built in declaration order, so the target, lock and record exist before the server
// can call handle().
ConnectProxy::ConnectProxy(std::uint16_t port, std::uint16_t target)
    : target_(target), server_(port, [this](int fd, const std::atomic<bool>& stop) { handle(fd, stop); }) {}

std::string ConnectProxy::asked() {
    std::lock_guard<std::mutex> g(lock_);
    return asked_;
}

void ConnectProxy::handle(int client, const std::atomic<bool>& stop) {
    std::string head = vt::testing::read_head(client);
    if (head.rfind("CONNECT ", 0) != 0) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        // "CONNECT a.example:443 HTTP/1.1" records "a.example:443", the text between position 8
        // and the next blank. It is noted before connecting, so failed tunnels are listed too.
        asked_ += head.substr(8, head.find(' ', 8) - 8) + "\n";
    }
    int up = vt::testing::connect_loopback(target_);
    if (up < 0) return;
    // The blank line ends the reply; what follows is tunnelled bytes.
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (::write(client, established.data(), established.size()) == static_cast<ssize_t>(established.size()))
        vt::testing::relay(client, up, stop);
    ::close(up);
}

}  // namespace vt::wine
