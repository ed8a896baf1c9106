// The socket options of the listening socket, which differ by platform: on
// POSIX it is not inherited by programs started later, and may be bound again
// while closed connections linger; on Windows no other socket may bind its
// address while it is held.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace vt {

// Set them on an opened, not yet bound acceptor; `ec` says why when one fails.
void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);

}  // namespace vt
