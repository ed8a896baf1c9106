// The recorder's queue and thread, and what it says in the log.
#include "recorder.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shared_cache.hpp"
#include "utf8_path.hpp"

namespace vt {
namespace {

// Age pruning runs at most this often; the bound is kept on every write.
constexpr std::chrono::minutes age_prune_every{10};

// Takes recording writes off the calling thread: record and renew push jobs under lock_, and run
// pops them in order and has write pass each to the store. The thread starts only when the store
// is writable, so queue drops jobs when thread_ is not joinable. changed_ serves both sides,
// waking the writer for work or stop and flush after each job. Reads go straight to the store and
// do not see jobs still queued.
std::string cannot_write(const Recordings& store) {
    return "Recordings cannot be written to " + store.file() + " (" + store.problem() +
           "); answers are kept in memory only" +
           (store.state() == StoreState::read_only ? ", and the recordings there are read only." : ".");
}

}  // namespace

std::string recordings_file(const std::string& data_folder) {
    return utf8_string(utf8_path(data_folder) / "recordings.db");
}

std::shared_ptr<entry> as_entry(const Recording& r, std::chrono::steady_clock::time_point mono_now,
                                      WallTime wall_now) {
    auto e = std::make_shared<entry>();
    e->body = r.body;
    e->typ = r.typ;
    // A last fetch "in the future" (the wall clock was set back) is as old as now.
    auto age = std::max(wall_now - r.renewed, WallTime::duration::zero());
    // Carries the age over to the steady clock: an answer renewed ten minutes before wall_now gets
    // mono_now minus ten minutes.
    e->at = mono_now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
    seal_entry(*e, r.renewed);  // its tag and gzip form, as when it was fetched
    e->upstream_etag = r.etag;
    e->upstream_last_modified = r.last_modified;
    return e;
}

// A negative queue limit becomes 0, and then every answer with a non-empty body is skipped.
Recorder::Recorder(const Settings& s, const std::string& data_folder, Wall wall, Log log)
    : wall_(std::move(wall)),
      log_(std::move(log)),
      queue_limit_(static_cast<std::size_t>(std::max<std::int64_t>(0, s.record_queue_limit_bytes))) {
    if (!s.keep_recordings) return;
    std::error_code ec;
    std::filesystem::create_directories(utf8_path(data_folder), ec);
    const WallTime now = wall_();
    store_ = std::make_unique<Recordings>(
        recordings_file(data_folder),
        StoreBounds{s.store_limit_bytes, std::chrono::seconds(s.picture_keep_seconds),
                    std::chrono::seconds(s.recording_keep_seconds)},
        now);
    last_age_prune_ = now;
    if (!store_->moved_to().empty())
        log_("The recordings file could not be used (" + store_->moved_why() + "); it was moved aside as " +
             store_->moved_to() + " and a new one started.");
    if (store_->state() != StoreState::writable) {
        said_unwritable_ = true;
        log_(cannot_write(*store_));
        return;
    }
    thread_ = std::thread([this] { run(); });
}

Recorder::~Recorder() {
    {
        // Set under the lock so that the writer cannot test stop_, miss the notification and then
        // sleep on, which would hang the join.
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Recorder::queue(Job job) {
    if (!thread_.joinable()) return;
    // Read before the job is moved from. A renewal counts as 0 because write stores only its time
    // and validators, not its body.
    const std::size_t bytes = job.renewal ? 0 : job.e->body.size();
    bool say = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        // With a limit of 100 and 80 queued, a body of 20 is taken and one of 30 skipped.
        if (bytes > 0 && queued_bytes_ + bytes > queue_limit_) {
            say = !said_skipped_;
            said_skipped_ = true;
        } else {
            queued_bytes_ += bytes;
            jobs_.push_back(std::move(job));
        }
    }
    if (say)
        log_("Recordings are written more slowly than answers arrive; answers are skipped until the disk "
             "catches up.");
    else
        changed_.notify_all();
}

void Recorder::record(const std::string& address, std::shared_ptr<const entry> e) { queue({address, std::move(e)}); }

void Recorder::renew(const std::string& address, std::shared_ptr<const entry> e) {
    queue({address, std::move(e), true});
}

void Recorder::flush() {
    std::unique_lock<std::mutex> g(lock_);
    // run pops a job before writing it, so an empty queue alone does not mean that everything is
    // written.
    changed_.wait(g, [this] { return jobs_.empty() && !writing_; });
}

void Recorder::run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        changed_.wait(g, [this] { return stop_ || !jobs_.empty(); });
        // Reached with an empty queue only when stop_ is set; jobs left at the stop are written
        // first.
        if (jobs_.empty()) return;  // stopped, everything written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (!job.renewal) queued_bytes_ -= job.e->body.size();
        writing_ = true;
        // Unlocked during the write, so that callers of queue do not wait for the disk.
        g.unlock();
        write(job);
        job = Job{};  // the entry goes outside the lock
        g.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

void Recorder::write(const Job& job) {
    const WallTime now = wall_();
    bool ok = job.renewal ? store_->renew(job.address, job.e->fetched, job.e->upstream_etag,
                                          job.e->upstream_last_modified)
                          : store_->add(job.address, *job.e);
    if (ok && now - last_age_prune_ >= age_prune_every) {
        // Moved on before pruning, so a prune that fails is not tried again at the next job.
        last_age_prune_ = now;
        ok = store_->prune(now);
    }
    // Said once: a full disk or a folder made read-only stays so for a while,
    // and every later answer would say it again.
    if (!ok && !said_unwritable_) {
        said_unwritable_ = true;
        log_(cannot_write(*store_));
    }
}

std::optional<Recording> Recorder::newest(const std::string& address) const {
    return store_ ? store_->newest(address) : std::nullopt;
}

std::optional<Recording> Recorder::at_or_before(const std::string& address, WallTime t) const {
    return store_ ? store_->at_or_before(address, t) : std::nullopt;
}

std::optional<WallTime> Recorder::earliest(const std::string& address) const {
    return store_ ? store_->earliest(address) : std::nullopt;
}

}  // namespace vt
