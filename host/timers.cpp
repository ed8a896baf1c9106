// One io_context on one thread, a steady timer per call.
#include "timers.hpp"

#include <memory>

namespace vt {

Timers::Timers() : guard_(boost::asio::make_work_guard(ioc_)), thread_([this] { ioc_.run(); }) {}

Timers::~Timers() {
    guard_.reset();
    ioc_.stop();
    thread_.join();
}

void Timers::after(std::chrono::milliseconds wait, std::function<void()> call) {
    auto timer = std::make_shared<boost::asio::steady_timer>(ioc_, wait);
    timer->async_wait([timer, call = std::move(call)](boost::system::error_code ec) {
        if (!ec) call();
    });
}

}  // namespace vt
