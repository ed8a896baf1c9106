// The listener's options on POSIX systems.
#include "listener.hpp"

#include <fcntl.h>

namespace vt {

void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
    // The browser started later must not inherit the listener and hold the port.
    ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    // This only lets the port be bound again while closed connections linger
    // in TIME_WAIT; a second listener is still refused. (Windows' SO_REUSEADDR
    // would allow a second listener, so it is not set there.)
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
}

}  // namespace vt
