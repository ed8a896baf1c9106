// One connection: read a head, check its raw bytes, parse, hand the request
// to the gate, write the reply, and again while the connection persists.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <memory>
#include <optional>

#include "gate.hpp"
#include "http_types.hpp"

namespace vt {

struct ServerLimits;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(boost::asio::ip::tcp::socket socket, Gate& gate, const ServerLimits& limits,
            boost::asio::thread_pool& workers);
    void start();
    boost::asio::any_io_executor executor() { return socket_.get_executor(); }

private:
    void read_head();
    void on_head(std::size_t head_size);
    void read_request();
    void on_request(boost::beast::error_code ec);
    void respond();
    void fail_reply(http::status status, std::string_view message);
    void write();
    void close();

    boost::asio::ip::tcp::socket socket_;
    Gate& gate_;
    const ServerLimits& limits_;
    boost::asio::thread_pool& workers_;
    boost::beast::flat_buffer buffer_;
    std::size_t scanned_ = 0;  // bytes of buffer_ already searched for the blank line
    std::optional<http::request_parser<http::string_body>> parser_;
    Request req_;
    Response res_;
    bool keep_alive_ = false;
};

// Decide one request at the gate. Answered at once: the reply is finished
// (finish_reply) and nothing is returned; else the upstream work still to do.
// Anything escaping the gate becomes a 500 reply.
std::optional<UpstreamWork> decide_request(Gate& gate, const Request& req, Response& res);

// Version, persistence, Content-Length, and no body for HEAD or statuses that have none.
void finish_reply(const Request& req, Response& res);

}  // namespace vt
