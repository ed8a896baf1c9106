// The loopback test server and its socket helpers.
#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vt::testing {

LoopbackServer::LoopbackServer(std::uint16_t port, std::function<void(int, const std::atomic<bool>&)> handle,
                               int threads)
    : handle_(std::move(handle)) {
    // Closed on exec: a program the test starts (a Wine server that outlives
    // its test, say) must not hold the port after this server is gone. Not
    // blocking: the threads race for each connection.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 256) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);  // blocking: Linux does not pass O_NONBLOCK on
                if (client < 0) continue;
                handle_(client, stop_);
                ::close(client);
            }
        });
    }
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    ::close(fd_);
}

bool read_exactly(int fd, void* buf, std::size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        // TCP may deliver fewer bytes than asked for, hence the loop.
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got, n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::string read_head(int fd) {
    std::string head;
    char c = 0;
    // Byte by byte, so that nothing after the head is taken from the stream.
    while (head.size() < 65536 && head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0 || ::read(fd, &c, 1) != 1) return {};
        head.push_back(c);
    }
    return head;
}

int connect_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

void relay(int a, int b, const std::atomic<bool>& stop) {
    char buf[16384];
    while (!stop) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable, so remaining bytes are still passed on until read
            // returns 0.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            // A short write also ends the relay; both sockets stay open for the caller to close.
            if (n <= 0 || ::write(p[1 - i].fd, buf, static_cast<std::size_t>(n)) != n) return;
        }
    }
}

void answer_or_hold(int fd, const std::string& answer, const std::atomic<bool>& stop) {
    read_head(fd);
    if (!answer.empty()) {
        (void)!::write(fd, answer.data(), answer.size());
        return;
    }
    char byte;
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(fd, &byte, 1) <= 0) return;
    }
}

}  // namespace vt::testing
