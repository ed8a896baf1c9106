// A non-blocking acceptor polled for one connection.
#include "listener.hpp"

namespace vt::testing {

namespace net = boost::asio;

// Opens a listening socket on a free port of the given address, where the first error skips the
// remaining steps and clears ok().
Listener::Listener(const std::string& address) : acceptor_(ioc_) {
    boost::system::error_code ec;
    net::ip::tcp::endpoint at(net::ip::make_address(address, ec), 0);
    if (!ec) acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(8, ec);
    if (!ec) acceptor_.non_blocking(true, ec);
    ok_ = !ec;
}

std::uint16_t Listener::port() const {
    boost::system::error_code ec;
    auto at = acceptor_.local_endpoint(ec);
    return ec ? 0 : at.port();
}

std::string Listener::url(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port()) + "/secret";
}

bool Listener::reached() {
    boost::system::error_code ec;
    net::ip::tcp::socket s(ioc_);
    // The system completes connections from the backlog unaided, so a client may connect before
    // this call. With none waiting, the non-blocking accept fails at once.
    acceptor_.accept(s, ec);
    return !ec;
}

}  // namespace vt::testing
