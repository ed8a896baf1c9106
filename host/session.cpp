// The per-connection loop.
#include "session.hpp"

#include <boost/beast/http.hpp>

#include "raw_head.hpp"
#include "replies.hpp"
#include "server.hpp"

namespace vt {

namespace beast = boost::beast;
namespace net = boost::asio;

namespace {

// Runs one connection as a chain of asynchronous steps: find the end of the head, check it, parse
// the request, ask the gate, write the reply, and start over while keep_alive_ holds. A reply that
// needs more work is filled in through the worker pool, then posted back so that the socket is
// written on its own executor. Each pending step holds a shared pointer to the session, which is
// what keeps it alive. A failure in the gate replaces the whole Response, so headers set before it
// are lost.
void internal_error(const Request& req, Response& res) {
    res = Response{};
    res.version(req.version());
    standard_error_reply(res, http::status::internal_server_error, "internal error");
}

}  // namespace

std::optional<UpstreamWork> decide_request(Gate& gate, const Request& req, Response& res) {
    res.version(req.version());
    try {
        // When work comes back the reply is still unfinished; the callback in respond calls
        // finish_reply later.
        if (auto work = gate.decide(req, res)) return work;
    } catch (...) {
        // Anything escaping a handler still becomes a reply.
        internal_error(req, res);
    }
    finish_reply(req, res);
    return std::nullopt;
}

void finish_reply(const Request& req, Response& res) {
    res.version(req.version());
    res.keep_alive(req.keep_alive());
    auto code = static_cast<unsigned>(res.result_int());
    if (code < 200 || code == 204 || code == 304) {
        res.body().clear();
        res.erase(http::field::content_length);
    } else if (res.find(http::field::content_length) == res.end()) {
        res.content_length(res.body().size());
    }
    // Clearing comes after the length is set, so HEAD for a 1200-byte body still announces 1200.
    if (req.method() == http::verb::head) res.body().clear();
}

// The gate, limits and pool are held by reference and must outlive every session.
Session::Session(net::ip::tcp::socket socket, Gate& gate, const ServerLimits& limits,
                 net::thread_pool& workers)
    : socket_(std::move(socket)), gate_(gate), limits_(limits), workers_(workers) {}

void Session::start() { read_head(); }

void Session::read_head() {
    // Empty lines before a request line are ignored.
    for (;;) {
        auto data = buffer_.data();
        std::string_view view(static_cast<const char*>(data.data()), data.size());
        if (view.substr(0, 2) != "\r\n") break;
        buffer_.consume(2);
        // Consuming moves the start of the data, so the old search position no longer applies.
        scanned_ = 0;
    }
    auto data = buffer_.data();
    std::string_view view(static_cast<const char*>(data.data()), data.size());
    // The blank line may be split between reads. If 100 bytes ended in "\r\n\r", the search
    // resumes at 97, where that piece starts.
    auto pos = view.find("\r\n\r\n", scanned_ >= 3 ? scanned_ - 3 : 0);
    if (pos != std::string_view::npos) return on_head(pos + 4);
    scanned_ = view.size();
    if (view.size() >= limits_.header_limit_bytes)
        return fail_reply(http::status::request_header_fields_too_large,
                          "431 Request Header Fields Too Large");
    // The size test above leaves room for at least one byte. With a limit of 16384 and 15000 bytes
    // held, at most 1384 are read.
    auto room = std::min<std::size_t>(4096, limits_.header_limit_bytes - view.size());
    socket_.async_read_some(buffer_.prepare(room),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                if (ec) return self->close();
                                self->buffer_.commit(n);
                                self->read_head();
                            });
}

void Session::on_head(std::size_t head_size) {
    auto data = buffer_.data();
    std::string_view head(static_cast<const char*>(data.data()), head_size);
    if (check_raw_head(head) != HeadVerdict::ok)
        return fail_reply(http::status::bad_request, "400 Bad Request");
    parser_.emplace();
    // The head is already measured and accepted, so the parser's own default limit must not refuse
    // it.
    parser_->header_limit(static_cast<std::uint32_t>(head_size + 1));
    parser_->body_limit(limits_.body_limit_bytes);
    if (expects_continue(head)) {
        // The client holds its body back until told to go on.
        static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        // The write outlives this call and its buffer only points at the text, which is why go_on
        // is static.
        return net::async_write(socket_, net::buffer(go_on.data(), go_on.size()),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->close();
                                    self->read_request();
                                });
    }
    read_request();
}

// The head was inspected but not consumed, so the parser takes it from buffer_ before reading more
// from the socket.
void Session::read_request() {
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         self->on_request(ec);
                     });
}

void Session::on_request(beast::error_code ec) {
    if (ec == http::error::body_limit)
        return fail_reply(http::status::payload_too_large, "413 Request Entity Too Large");
    // These errors mean the peer has gone or the socket was closed, so no reply is attempted;
    // other parse errors get a 400.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == net::error::eof || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset)
        return close();
    if (ec) return fail_reply(http::status::bad_request, "400 Bad Request");
    req_ = parser_->release();
    parser_.reset();
    keep_alive_ = req_.keep_alive();
    respond();
}

void Session::respond() {
    auto work = decide_request(gate_, req_, res_);
    if (!work) return write();
    // Disk and upstream work runs off the I/O threads, on the decision made
    // here; the answer may come later from another thread and is written on
    // the connection's own.
    net::post(workers_, [self = shared_from_this(), work = std::move(*work)]() mutable {
        // This callback may run on any thread, so it only fills res_. The post that follows makes
        // the finished reply visible to the I/O thread before write uses it.
        Answer reply = answer_once([self](Response&& res) {
            self->res_ = std::move(res);
            finish_reply(self->req_, self->res_);
            net::post(self->socket_.get_executor(), [self] { self->write(); });
        });
        try {
            self->gate_.finish(self->req_, std::move(work), reply);
        } catch (...) {
            Response res;
            internal_error(self->req_, res);
            reply(std::move(res));
        }
    });
}

// There may be no parsed request to take a version from, so 1.1 is set outright. The connection
// ends afterwards because the start of a next request in the remaining bytes is not known.
void Session::fail_reply(http::status status, std::string_view message) {
    res_ = Response{};
    res_.version(11);
    standard_error_reply(res_, status, message);
    res_.keep_alive(false);
    keep_alive_ = false;
    write();
}

void Session::write() {
    // The write refers to res_ until it completes, so res_ is reset only in the handler.
    http::async_write(socket_, res_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec || !self->keep_alive_) return self->close();
        self->res_ = Response{};
        self->req_ = Request{};
        // Only the search position is reset; buffer_ keeps its bytes, which may already hold the
        // next request.
        self->scanned_ = 0;
        self->read_head();
    });
}

// Errors are ignored because the peer may have disconnected first.
void Session::close() {
    beast::error_code ignored;
    socket_.shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
}

}  // namespace vt
