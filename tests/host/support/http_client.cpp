// Blocking client over Beast's response parser.
#include "http_client.hpp"

#include <boost/beast/core.hpp>

namespace vt::testing {

namespace net = boost::asio;
namespace beast = boost::beast;

// Sends request bytes unchanged over a blocking loopback socket and parses what returns with
// Beast. A Connection keeps bytes read past one reply in buffer_, so the next read() starts with
// them and several replies can follow each other on one socket. Errors end up in the Reply, not in
// exceptions.
std::string Reply::header(std::string_view name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string{} : std::string(it->value());
}

// Tells an empty header from a missing one; header() gives "" for both.
bool Reply::has(std::string_view name) const { return headers.find(name) != headers.end(); }

Connection::Connection(std::uint16_t port) : socket_(ioc_) {
    boost::system::error_code ec;
    socket_.connect({net::ip::make_address("127.0.0.1"), port}, ec);
    connected_ = !ec;
}

void Connection::send(std::string_view bytes) {
    boost::system::error_code ec;
    // A write error is dropped here, so a reply the server sent before it stopped taking the
    // request can still be read.
    net::write(socket_, net::buffer(bytes.data(), bytes.size()), ec);
}

Reply Connection::read(bool head_request) {
    Reply reply;
    beast::flat_buffer buffer;
    if (!buffer_.empty()) {
        auto n = net::buffer_copy(buffer.prepare(buffer_.size()), net::buffer(buffer_));
        buffer.commit(n);
        buffer_.clear();
    }
    http::response_parser<http::string_body> parser;
    parser.body_limit(256 * 1024 * 1024);
    // A HEAD reply may carry a Content-Length with no body after it; without the skip the parser
    // would wait for those bytes.
    if (head_request) parser.skip(true);
    beast::error_code ec;
    http::read(socket_, buffer, parser, ec);
    // Keep what belongs to a next reply.
    buffer_ = beast::buffers_to_string(buffer.data());
    if (ec) {
        reply.error = ec.message();
        return reply;
    }
    auto res = parser.release();
    reply.ok = true;
    reply.status = res.result_int();
    // insert keeps repeated fields, such as two Set-Cookie lines, where set would replace the
    // first.
    for (const auto& field : res) reply.headers.insert(field.name_string(), field.value());
    reply.body = std::move(res.body());
    return reply;
}

Reply Connection::exchange(std::string_view bytes, bool head_request) {
    if (!connected_) {
        Reply r;
        r.error = "not connected";
        return r;
    }
    send(bytes);
    return read(head_request);
}

bool Connection::closed_by_peer() {
    // Leftover bytes answer at once; otherwise the read blocks until the server sends or closes.
    if (!buffer_.empty()) return false;
    char byte = 0;
    boost::system::error_code ec;
    auto n = socket_.read_some(net::buffer(&byte, 1), ec);
    return n == 0 && ec;
}

Reply send_raw(std::uint16_t port, std::string_view bytes, bool head_request) {
    Connection c(port);
    return c.exchange(bytes, head_request);
}

std::string request_text(std::string_view method, std::string_view target, std::string_view host,
                         std::string_view extra_lines) {
    std::string out;
    out.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: ");
    // Each extra line must bring its own CRLF, since the last one added here forms the blank line.
    out.append(host).append("\r\n").append(extra_lines).append("\r\n");
    return out;
}

Reply get(std::uint16_t port, std::string_view target, std::string_view host,
          std::string_view extra_lines) {
    return send_raw(port, request_text("GET", target, host, extra_lines));
}

}  // namespace vt::testing
