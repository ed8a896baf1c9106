// The recording proxies of the tests.
#include "recording_proxies.hpp"

#include <arpa/inet.h>
#include <unistd.h>

namespace vt::testing {

// Each proxy's server thread passes an accepted socket to handle(), which parses the request, logs
// what was asked for and only then sends the final reply, so a test that has seen that reply finds
// the entry in asked(). The HTTP side answers by itself; the SOCKS side lets socks4() or socks5()
// consume the handshake and then relays to one fixed port, whatever was requested. The log is
// locked because the test reads it while the server thread may be appending.
void AskedLog::add(const std::string& what) {
    std::lock_guard<std::mutex> g(lock_);
    text_ += what + "\n";
}

std::string AskedLog::text() {
    std::lock_guard<std::mutex> g(lock_);
    return text_;
}

RecordingHttpProxy::RecordingHttpProxy() : server_(0, [this](int fd, const std::atomic<bool>&) { handle(fd); }) {}

void RecordingHttpProxy::handle(int client) {
    std::string head = read_head(client);
    if (head.empty()) return;
    std::size_t start = head.find(' ') + 1;
    asked_.add(head.substr(start, head.find(' ', start) - start));
    // Content-Length must match the body: "proxied" is 7 bytes.
    static const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
    if (::write(client, reply.data(), reply.size()) < 0) return;
}

RecordingSocksServer::RecordingSocksServer(std::uint16_t target)
    : target_(target), server_(0, [this](int fd, const std::atomic<bool>& stop) { handle(fd, stop); }) {}

void RecordingSocksServer::handle(int client, const std::atomic<bool>& stop) {
    unsigned char version = 0;
    if (!read_exactly(client, &version, 1)) return;
    std::string destination;
    // True means give up: another version or a failed handshake closes the connection and logs
    // nothing.
    if (version == 4 ? !socks4(client, destination) : version == 5 ? !socks5(client, destination) : true) return;
    asked_.add(destination);
    relay_to_target(client, stop, version == 5);
}

// After the version byte: command, port, IPv4 address, user id; for 4a an
// address of 0.0.0.x (x not 0) and the name after the user id.
bool RecordingSocksServer::socks4(int client, std::string& destination) {
    // Command (1 is CONNECT), two port bytes, four address bytes.
    unsigned char request[7];
    if (!read_exactly(client, request, sizeof request) || request[0] != 1) return false;
    // Reads up to the NUL byte by byte, so that payload sent right behind the handshake stays in
    // the socket for relay().
    auto read_text = [client](std::string& out) {
        for (char c; read_exactly(client, &c, 1);) {
            if (c == 0) return true;
            out.push_back(c);
        }
        return false;
    };
    std::string user, name;
    if (!read_text(user)) return false;
    // High byte first: 0x1F, 0x90 gives 31 * 256 + 144 = 8080.
    const unsigned port = request[1] << 8 | request[2];
    if (request[3] == 0 && request[4] == 0 && request[5] == 0 && request[6] != 0) {
        if (!read_text(name)) return false;
        destination = name + ":" + std::to_string(port);
    } else {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, request + 3, text, sizeof text);
        destination = std::string(text) + ":" + std::to_string(port);
    }
    return true;
}

// After the version byte: the methods, then a CONNECT to an IPv4 address, a
// name or an IPv6 address.
bool RecordingSocksServer::socks5(int client, std::string& destination) {
    unsigned char count = 0, methods[255], request[4], port[2];
    // A one-byte count is at most 255, so the list always fits in methods.
    if (!read_exactly(client, &count, 1) || !read_exactly(client, methods, count)) return false;
    // Method 0, no authentication, is chosen whatever the client offered.
    const unsigned char no_auth[2] = {5, 0};
    if (::write(client, no_auth, 2) != 2 || !read_exactly(client, request, 4) || request[1] != 1) return false;
    if (request[3] == 1 || request[3] == 4) {
        unsigned char bytes[16];
        const int family = request[3] == 1 ? AF_INET : AF_INET6;
        if (!read_exactly(client, bytes, family == AF_INET ? 4 : 16)) return false;
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(family, bytes, text, sizeof text);
        // The brackets keep the address's colons apart from the port, as in "[::1]:443".
        destination = family == AF_INET ? std::string(text) : "[" + std::string(text) + "]";
    } else if (request[3] == 3) {
        // A name comes with a length byte and no terminator.
        unsigned char n = 0;
        if (!read_exactly(client, &n, 1)) return false;
        destination.resize(n);
        if (!read_exactly(client, destination.data(), n)) return false;
    } else {
        return false;
    }
    // The port follows an address of varying length, so it can only be read now.
    if (!read_exactly(client, port, 2)) return false;
    destination += ":" + std::to_string(port[0] << 8 | port[1]);
    return true;
}

// Success is reported only once the target is connected; otherwise the client just sees its
// connection close. Only the target's socket is closed here, since the server closes the client's
// after handle() returns.
void RecordingSocksServer::relay_to_target(int client, const std::atomic<bool>& stop, bool v5) {
    int up = connect_loopback(target_);
    if (up < 0) return;
    // Version 5, status 0 for success, a reserved byte, address type 1, then a zero address and
    // port. The version 4 reply says granted with 0x5a.
    const unsigned char granted5[10] = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const unsigned char granted4[8] = {0, 0x5a, 0, 0, 0, 0, 0, 0};
    const unsigned char* granted = v5 ? granted5 : granted4;
    const std::size_t size = v5 ? sizeof granted5 : sizeof granted4;
    if (::write(client, granted, size) == static_cast<ssize_t>(size)) relay(client, up, stop);
    ::close(up);
}

}  // namespace vt::testing
