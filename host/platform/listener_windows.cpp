// The listener's options on Windows.
#include "listener.hpp"

namespace vt {

void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
    // No other socket may bind this address while we hold it.
    using exclusive_use = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor.set_option(exclusive_use(true), ec);
}

}  // namespace vt
