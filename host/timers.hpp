// Deadlines for waiting requests: a call after a given time, on one thread
// of its own. Used to answer a stale copy when a refetch takes too long.
#pragma once

#include <utility>  // before Asio: Boost 1.74 needs it in C++20
#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <thread>

namespace vt {

class Timers {
public:
    Timers();
    ~Timers();  // calls still pending are dropped
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    void after(std::chrono::milliseconds wait, std::function<void()> call);

private:
    boost::asio::io_context ioc_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;
};

}  // namespace vt
