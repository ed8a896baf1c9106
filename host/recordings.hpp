// The store of recorded upstream answers: one SQLite file in the data folder
// (WAL journal, so a killed process leaves a file that opens with every
// committed recording in it). One row per answer fetched, with its address,
// fetch times, status, content type, validators and body; a 304 renews the
// row it confirmed. Bounded on disk (the least recently fetched go first) and
// by age (pictures a day, other answers a month). A file that is no store of
// this kind (not SQLite, damaged, another layout) is moved aside under a name
// that carries the time, and a new one started; where the folder cannot be
// written, an existing store is read only.
//
// Writes (add, renew, prune) come from one thread at a time, the recorder's,
// on a connection of their own; reads come from any thread, one at a time on
// the other connection (read_lock_). WAL lets the two run together. The
// page cache of each connection is small and nothing is memory-mapped, so a
// large store does not grow the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "response_cache.hpp"

struct sqlite3;

namespace vt {

using WallTime = std::chrono::system_clock::time_point;

// One recorded answer, as read back.
struct Recording {
    std::string address;
    WallTime fetched{};  // first fetched with these bytes
    WallTime renewed{};  // last fetched: a 304 renews it; the same as `fetched` until then
    int status = 200;
    std::string typ, etag, last_modified, body;
};

struct StoreBounds {
    std::int64_t limit_bytes = 0;           // pages in use in the file, at most
    std::chrono::seconds picture_keep{0};   // image/* answers, from their last fetch
    std::chrono::seconds other_keep{0};     // every other answer
};

enum class StoreState {
    writable,   // reads and writes
    read_only,  // an existing store in a folder that cannot be written
    absent,     // nothing could be opened
};

class Recordings {
public:
    // Open `file` (or create it). `now` names a file moved aside.
    Recordings(std::string file, StoreBounds bounds, WallTime now);
    ~Recordings();
    Recordings(const Recordings&) = delete;
    Recordings& operator=(const Recordings&) = delete;

    StoreState state() const { return state_; }
    const std::string& file() const { return file_; }
    // Why the store cannot be written (or opened), "" while it can.
    const std::string& problem() const { return problem_; }
    // Where an unusable file was moved at opening, "" when none was.
    const std::string& moved_to() const { return moved_to_; }
    // Why that file could not be used.
    const std::string& moved_why() const { return moved_why_; }

    // Writes; false (and problem() says why) when the store could not take
    // it, leaving what was recorded before as it was.
    // A new row for the answer `e` fetched from `address`.
    bool add(const std::string& address, const entry& e);
    // The newest row of `address` confirmed at `renewed`, with the validators sent then.
    bool renew(const std::string& address, WallTime renewed, const std::string& etag, const std::string& last_modified);
    // Drop rows past their age at `now`, then the least recently fetched
    // until the pages in use are within the bound, and give the file's free
    // pages back to the file system.
    bool prune(WallTime now);

    // Reads; nothing when there is no such row or it cannot be read.
    // The newest row of `address`.
    std::optional<Recording> newest(const std::string& address) const;
    // The newest row of `address` first fetched at or before `t`.
    std::optional<Recording> at_or_before(const std::string& address, WallTime t) const;
    // When `address` was first fetched among the rows kept, or nothing.
    std::optional<WallTime> earliest(const std::string& address) const;
    std::int64_t rows() const;
    // Bytes of the file's pages that hold data (the bound counts these).
    std::int64_t used_bytes() const;

private:
    bool write(bool ok);  // notes the writer's error when !ok
    bool prune_ages(WallTime now);
    bool prune_bound();

    const std::string file_;
    const StoreBounds bounds_;
    StoreState state_ = StoreState::absent;
    std::string problem_, moved_to_, moved_why_;
    sqlite3* writer_ = nullptr;      // the recorder's thread only
    mutable std::mutex read_lock_;   // guards reader_
    sqlite3* reader_ = nullptr;
};

// The name a file moved aside at `now` gets: "<file>.broken-YYYYMMDDTHHMMSSZ".
std::string moved_aside_name(const std::string& file, WallTime now);

}  // namespace vt
