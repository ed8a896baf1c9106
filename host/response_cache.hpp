// The proxy's response cache: upstream address -> last good answer, bounded
// by bytes. Entries are immutable and replaced whole, so a reader holds
// either the old or the new entry, never a mixture. When the bound is passed
// the least recently used entries go first, and their memory goes back to
// the system; an answer larger than a quarter of the bound is not kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vt {

// One stored answer.
struct entry {
    std::string body;                           // bytes as received, decoded
    std::string typ;                            // content type to send with it
    std::chrono::steady_clock::time_point at;   // when it was fetched, on the monotonic clock (ages)
    std::chrono::system_clock::time_point fetched{};  // the same on the wall clock (Last-Modified, recordings, history)
    std::string upstream_etag{}, upstream_last_modified{};  // the source's validators, "" when it sent none
    std::string tag{};                          // strong entity tag of `body`, quoted; empty when none
    std::string gzip{};                         // `body` gzip-compressed, when that is smaller; else empty
};

class ResponseCache {
public:
    explicit ResponseCache(std::size_t limit_bytes = std::size_t{256} << 20);

    // The entry stored under `address`, or null; counts as a use.
    std::shared_ptr<const entry> find(const std::string& address) const;
    // Replace whatever is stored under `address`; the last store wins. An
    // entry too large to keep is not stored and any older one goes: false.
    bool store(const std::string& address, std::shared_ptr<const entry> e);

    // Bytes held (bodies, types, addresses and bookkeeping), at most the bound.
    std::size_t bytes() const;
    std::size_t size() const;
    std::size_t limit() const { return limit_; }

private:
    struct Slot {
        std::shared_ptr<const entry> e;
        std::list<std::string>::iterator used;  // place in used_
        std::size_t bytes = 0;
    };
    static std::size_t cost(const std::string& address, const entry& e);

    const std::size_t limit_;
    mutable std::mutex lock_;  // guards everything below; held only for pointer and list moves
    mutable std::list<std::string> used_;  // addresses, most recently used first
    std::unordered_map<std::string, Slot> map_;
    std::size_t bytes_ = 0;
    std::size_t freed_since_trim_ = 0;  // bytes evicted since memory last went back
};

}  // namespace vt
