// A small blocking HTTP client for the host tests: raw request bytes in,
// one parsed reply out, over loopback.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace vt::testing {

struct Reply {
    bool ok = false;          // a whole reply was read
    std::string error;        // why not, when !ok
    unsigned status = 0;
    http::fields headers;
    std::string body;

    std::string header(std::string_view name) const;
    bool has(std::string_view name) const;
};

// One connection to 127.0.0.1:port.
class Connection {
public:
    explicit Connection(std::uint16_t port);
    bool connected() const { return connected_; }
    // Send bytes as they are; read one reply (no body expected when head_request).
    Reply exchange(std::string_view bytes, bool head_request = false);
    void send(std::string_view bytes);
    Reply read(bool head_request = false);
    // True when the server has closed the connection (a read sees end of stream).
    bool closed_by_peer();

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    std::string buffer_;
    bool connected_ = false;
};

// One exchange on a fresh connection.
Reply send_raw(std::uint16_t port, std::string_view bytes, bool head_request = false);

// "METHOD target HTTP/1.1\r\nHost: host\r\n" + extra lines + "\r\n".
std::string request_text(std::string_view method, std::string_view target, std::string_view host,
                         std::string_view extra_lines = {});

// GET target with the given Host and extra header lines, on a fresh connection.
Reply get(std::uint16_t port, std::string_view target, std::string_view host,
          std::string_view extra_lines = {});

}  // namespace vt::testing
