// A fetcher the test controls: calls for addresses that contain the held
// text wait while the gate is shut; the others answer at once. Every answer
// is "answer <n>" (n counts calls), padded with spaces to the body size, with a JSON type.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "fetch.hpp"

namespace vt::testing {

class HeldFetcher : public Fetcher {
public:
    explicit HeldFetcher(std::string held = "") : held_(std::move(held)) {}

    FetchResult fetch(const std::string& address) override {
        std::unique_lock<std::mutex> lock(mutex_);
        int n = ++calls_;
        if (address.find(held_) != std::string::npos) {
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            --waiting_;
        }
        if (failing_) return {{}, {}, "status 503", 503};
        std::string body = "answer " + std::to_string(n);
        if (body.size() < body_size_) body.resize(body_size_, ' ');
        return {body, "application/json", ""};
    }
    // False when fewer than n calls are held within the (generous) wait.
    bool wait_for(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return waiting_ >= n; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void shut() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void pad_to(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        body_size_ = bytes;
    }
    void fail(bool failing) {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_ = failing;
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    const std::string held_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0, waiting_ = 0;
    bool open_ = false, failing_ = false;
    std::size_t body_size_ = 0;
};

}  // namespace vt::testing
