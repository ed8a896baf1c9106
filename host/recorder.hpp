// The recorder: every answer the host fetched, kept in the store
// (recordings.hpp) off the request path. Requests hand it an answer and go
// on; its own thread writes the answers in the order they came. A store that
// cannot be written is said once in the log, and the host goes on from memory.
// The queue is bounded by bytes: while the disk lags that far behind, new
// recordings are skipped (said once), renewals are always queued.
// Reads (a restart's first look, `at`) run on the calling thread, a worker's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "recordings.hpp"
#include "response_cache.hpp"
#include "settings.hpp"

namespace vt {

// The file that holds the recordings, in the data folder.
std::string recordings_file(const std::string& data_folder);

// A recording as a memory cache entry, aged from its last fetch: `mono_now`
// and `wall_now` read at one moment give its place on the monotonic clock.
std::shared_ptr<entry> as_entry(const Recording& r, std::chrono::steady_clock::time_point mono_now,
                                      WallTime wall_now);

class Recorder {
public:
    using Log = std::function<void(std::string_view)>;
    using Wall = std::function<WallTime()>;

    // No store when the settings keep no recordings. `wall` dates the age pruning.
    Recorder(const Settings& settings, const std::string& data_folder, Wall wall, Log log);
    // Writes what is queued, then ends its thread.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Whether recordings can be read (a store is open).
    bool keeps() const { return store_ && store_->state() != StoreState::absent; }

    // Queue a new recording of the answer fetched from `address`.
    void record(const std::string& address, std::shared_ptr<const entry> e);
    // Queue the renewal of its newest recording by a 304 (e: the renewed copy).
    void renew(const std::string& address, std::shared_ptr<const entry> e);
    // Wait until everything queued so far is written (tests, benchmarks, the end).
    void flush();

    std::optional<Recording> newest(const std::string& address) const;
    std::optional<Recording> at_or_before(const std::string& address, WallTime t) const;
    std::optional<WallTime> earliest(const std::string& address) const;
    const Recordings* store() const { return store_.get(); }

private:
    struct Job {
        std::string address;
        std::shared_ptr<const entry> e;
        bool renewal = false;
    };
    void run();
    void write(const Job& job);
    void queue(Job job);

    const Wall wall_;
    const Log log_;
    const std::size_t queue_limit_;
    std::unique_ptr<Recordings> store_;
    WallTime last_age_prune_{};
    bool said_unwritable_ = false;  // the writer thread only

    std::mutex lock_;  // guards jobs_, queued_bytes_, said_skipped_, writing_, stop_
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t queued_bytes_ = 0;  // bodies of the recordings in jobs_
    bool said_skipped_ = false;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started when everything above is ready
};

}  // namespace vt
