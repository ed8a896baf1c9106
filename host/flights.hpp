// One upstream fetch per key at a time, and only so many at once: requests
// that find the same key missing or stale while its fetch is under way wait
// for that fetch instead of starting their own. Fetches run on threads of
// their own, at most `running` of them, and at most `running_per_group` for
// one group (a source), so a stalled source cannot take every place from the
// others. A key beyond those bounds waits in its group's queue and runs on the
// first thread that comes free; beyond the queue, or when no thread can be
// started, it is refused: its waiters get the refused result at once and the
// key is released, so nothing stays pinned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vt {

// The bounds, from the settings (flight_limits in upstream.hpp).
struct FlightLimits {
    std::size_t running;            // fetches running at once, all groups together
    std::size_t running_per_group;  // fetches of one group running at once
    std::size_t queued_per_group;   // keys of one group waiting for a place
};

// Runs `body` on a new thread, or throws (std::system_error when the system
// has no thread to give). It must not run `body` on the calling thread.
using ThreadStarter = std::function<void(std::function<void()> body)>;

inline void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// What join did with a request.
enum class Joined {
    started,  // its fetch runs now on a new thread
    queued,   // its fetch waits for a place
    waiting,  // a fetch of the same key was under way or queued: it waits for that one
    refused,  // beyond the bounds, no thread, or closing: answered with the refused result already
};

template <class Result>
class Flights {
public:
    using Work = std::function<Result()>;
    using Landed = std::function<void(const Result&)>;

    // `refused` is what the waiters of a key get when its fetch cannot run.
    Flights(FlightLimits limits, Result refused, ThreadStarter start = start_detached_thread)
        : s_(std::make_shared<State>(limits, std::move(refused), std::move(start))) {}
    Flights(const Flights&) = delete;
    Flights& operator=(const Flights&) = delete;

    // Queued keys are refused at once; the fetches running still land, and
    // are waited for (each ends within the fetcher's own time limit).
    ~Flights() {
        std::unique_lock<std::mutex> lock(s_->mutex);
        s_->closing = true;
        std::vector<std::vector<Landed>> dropped;
        for (auto& p : s_->queue) {
            dropped.push_back(s_->release(p.key));
            --s_->groups[p.group].queued;
            s_->forget_if_idle(p.group);
        }
        s_->queue.clear();
        lock.unlock();
        for (auto& waiters : dropped) land_all(waiters, s_->refused);
        lock.lock();
        s_->idle.wait(lock, [this] { return s_->running == 0; });
    }

    // Run `work` for `key` of `group` unless a run of the key is under way or
    // queued; `landed` is called once with the run's result, on the run's
    // thread, or with the refused result (on this thread when refused here).
    Joined join(const std::string& key, const std::string& group, Work work, Landed landed) {
        std::unique_lock<std::mutex> lock(s_->mutex);
        if (auto it = s_->waiting.find(key); it != s_->waiting.end()) {
            it->second.push_back(std::move(landed));
            return Joined::waiting;
        }
        const FlightLimits& limit = s_->limits;
        Group& g = s_->groups[group];
        if (!s_->closing && s_->running < limit.running && g.running < limit.running_per_group) {
            ++s_->running;
            ++g.running;
            s_->waiting[key].push_back(std::move(landed));
            try {
                s_->start([s = s_, p = Pending{key, group, std::move(work)}] { run(s, p); });
                return Joined::started;
            } catch (...) {
                // No thread: the key goes as if its fetch had been refused.
                --s_->running;
                --g.running;
                s_->forget_if_idle(group);
                auto waiters = s_->release(key);
                lock.unlock();
                land_all(waiters, s_->refused);
                return Joined::refused;
            }
        }
        if (!s_->closing && g.queued < limit.queued_per_group) {
            ++g.queued;
            s_->waiting[key].push_back(std::move(landed));
            s_->queue.push_back(Pending{key, group, std::move(work)});
            return Joined::queued;
        }
        s_->forget_if_idle(group);
        lock.unlock();
        land(landed, s_->refused);
        return Joined::refused;
    }

    // Keys with a fetch running or queued.
    std::size_t in_flight() const {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return s_->waiting.size();
    }
    // Threads running fetches.
    std::size_t running() const {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return s_->running;
    }
    // Keys waiting for a place.
    std::size_t queued() const {
        std::lock_guard<std::mutex> lock(s_->mutex);
        return s_->queue.size();
    }

private:
    struct Pending {
        std::string key, group;
        Work work;
    };
    struct Group {
        std::size_t running = 0, queued = 0;
    };
    // Shared with the running threads, so it outlives the object for as long as they need it.
    struct State {
        State(FlightLimits l, Result r, ThreadStarter s) : limits(l), refused(std::move(r)), start(std::move(s)) {}

        // The waiters of a key, which is then free for a new fetch.
        std::vector<Landed> release(const std::string& key) {
            auto node = waiting.extract(key);
            return node ? std::move(node.mapped()) : std::vector<Landed>{};
        }
        void forget_if_idle(const std::string& group) {
            auto it = groups.find(group);
            if (it != groups.end() && it->second.running == 0 && it->second.queued == 0) groups.erase(it);
        }
        // The first queued key whose group has a place; it takes the place of a run just ended.
        std::optional<Pending> take_next() {
            if (closing) return std::nullopt;
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                Group& g = groups[it->group];
                if (g.running >= limits.running_per_group) continue;
                --g.queued;
                ++g.running;
                Pending p = std::move(*it);
                queue.erase(it);
                return p;
            }
            return std::nullopt;
        }

        const FlightLimits limits;
        const Result refused;
        const ThreadStarter start;
        std::mutex mutex;                   // guards everything below
        std::condition_variable idle;       // signalled when a thread ends
        std::map<std::string, std::vector<Landed>> waiting;  // key running or queued -> who waits for it
        std::deque<Pending> queue;          // keys waiting for a place, oldest first
        std::map<std::string, Group> groups;  // groups with a key running or queued
        std::size_t running = 0;            // threads running fetches
        bool closing = false;               // the object is going: nothing new starts
    };

    static void land(const Landed& landed, const Result& result) {
        try {
            landed(result);
        } catch (...) {
        }
    }
    static void land_all(const std::vector<Landed>& waiters, const Result& result) {
        for (const auto& w : waiters) land(w, result);
    }

    // One thread: run the fetch, answer its waiters, then the next queued key that may run.
    static void run(const std::shared_ptr<State>& s, Pending p) {
        for (;;) {
            // A run that throws lands as an empty (failed) result.
            Result result{};
            try {
                result = p.work();
            } catch (...) {
            }
            std::vector<Landed> waiters;
            std::optional<Pending> next;
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                waiters = s->release(p.key);
                --s->groups[p.group].running;
                next = s->take_next();
                s->forget_if_idle(p.group);
                if (!next) --s->running;
            }
            land_all(waiters, result);
            if (!next) {
                s->idle.notify_all();
                return;
            }
            p = std::move(*next);
        }
    }

    std::shared_ptr<State> s_;
};

}  // namespace vt
