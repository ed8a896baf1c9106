// A loopback listener that answers nothing and only tells whether anyone
// connected: the target of hostile redirects that must never be reached.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <string>

namespace vt::testing {

class Listener {
public:
    explicit Listener(const std::string& address);  // an ephemeral port there
    bool ok() const { return ok_; }
    std::uint16_t port() const;
    // http://<host>:<port>/secret
    std::string url(const std::string& host) const;
    // True when a connection has arrived (it is taken and closed).
    bool reached();

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    bool ok_ = false;
};

}  // namespace vt::testing
