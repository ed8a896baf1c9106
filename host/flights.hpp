// One upstream fetch per key at a time: requests that find the same key
// missing or stale while its fetch is under way wait for that fetch instead
// of starting their own. Each fetch runs on a thread of its own, so any
// number of stalled sources leave the others answering at their own speed.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt {

template <class Result>
class Flights {
public:
    using Work = std::function<Result()>;
    using Landed = std::function<void(const Result&)>;

    Flights() = default;
    Flights(const Flights&) = delete;
    Flights& operator=(const Flights&) = delete;
    // Waits for the fetches under way; their results still land.
    ~Flights() {
        std::unique_lock<std::mutex> lock(lock_);
        idle_.wait(lock, [this] { return running_ == 0; });
    }

    // Run `work` for `key` unless a run is under way; `landed` is called once
    // with the run's result, on its thread. Returns true when this call started it.
    bool join(const std::string& key, Work work, Landed landed) {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = flying_.find(key);
        if (it != flying_.end()) {
            it->second.push_back(std::move(landed));
            return false;
        }
        flying_[key].push_back(std::move(landed));
        ++running_;
        std::thread([this, key, work = std::move(work)] {
            // A run that throws lands as an empty (failed) result.
            Result result{};
            try {
                result = work();
            } catch (...) {
            }
            std::vector<Landed> waiting;
            {
                std::lock_guard<std::mutex> g(lock_);
                auto node = flying_.extract(key);
                waiting = std::move(node.mapped());
            }
            for (auto& w : waiting) {
                try {
                    w(result);
                } catch (...) {
                }
            }
            std::lock_guard<std::mutex> g(lock_);
            if (--running_ == 0) idle_.notify_all();
        }).detach();
        return true;
    }

    // How many keys have a run under way.
    std::size_t in_flight() const {
        std::lock_guard<std::mutex> lock(lock_);
        return flying_.size();
    }

private:
    mutable std::mutex lock_;            // guards flying_
    std::condition_variable idle_;       // signalled when no thread runs
    std::map<std::string, std::vector<Landed>> flying_;  // key -> who waits for it
    std::size_t running_ = 0;            // threads not yet done, guarded by lock_
};

}  // namespace vt
