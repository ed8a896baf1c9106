// The /ping mark and the question asked of whatever holds the port.
#include "instance.hpp"

#include <chrono>
#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vt {

namespace {
namespace beast = boost::beast;
namespace net = boost::asio;
// The slash belongs to the prefix, so a mark such as "VantorelX/1.0" does not match.
constexpr std::string_view product = "Vantorel/";
}  // namespace

std::string ping_mark() { return std::string(product) + VT_PRODUCT_VERSION; }

bool is_our_ping(unsigned status, std::string_view mark) {
    // The prefix has 9 characters and the size must exceed that, so "Vantorel/1.0" (12) passes
    // while an absent, empty or bare "Vantorel/" mark does not.
    return status == 204 && mark.size() > product.size() && mark.substr(0, product.size()) == product;
}

bool port_held_by_our_copy(const Settings& settings) {
    boost::system::error_code ec;
    auto ip = net::ip::make_address(settings.listen_address, ec);
    // An address that does not parse cannot be asked, which counts as held by another program.
    if (ec) return false;
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::flat_buffer buffer;
    beast::http::request<beast::http::empty_body> req{beast::http::verb::get, "/ping", 11};
    req.set(beast::http::field::host, settings.accepted_host());
    req.set(beast::http::field::connection, "close");
    beast::http::response_parser<beast::http::string_body> parser;
    parser.header_limit(16384);
    parser.body_limit(4096);
    bool ours = false;
    // One time limit for the whole exchange: a program that accepts and
    // never answers is another program.
    stream.expires_after(std::chrono::milliseconds(settings.port_holder_wait_milliseconds));
    // Each step starts the next from its own handler, and an error at any step returns early and
    // leaves `ours` false. The handlers hold the locals by reference, so those must outlive run()
    // below.
    stream.async_connect(net::ip::tcp::endpoint(ip, settings.listen_port), [&](beast::error_code e) {
        if (e) return;
        beast::http::async_write(stream, req, [&](beast::error_code e, std::size_t) {
            if (e) return;
            beast::http::async_read(stream, buffer, parser, [&](beast::error_code e, std::size_t) {
                if (e) return;
                const auto& res = parser.get();
                ours = is_our_ping(res.result_int(), res[ping_mark_field]);
            });
        });
    });
    // Runs the handlers on this thread and returns once none is left, so `ours` is final here.
    ioc.run();
    return ours;
}

std::string port_taken_message(std::uint16_t port) {
    return "Port " + std::to_string(port) + " is in use by another program; Vantorel cannot start";
}

}  // namespace vt
