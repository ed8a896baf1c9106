// The proxy's response cache: upstream address -> last good answer.
// Entries are immutable and replaced whole, so a reader holds either the old
// or the new entry, never a mixture. Nothing is ever removed.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vt {

// One stored answer.
struct entry {
    std::string body;                           // bytes as received, decoded
    std::string typ;                            // content type to send with it
    std::chrono::steady_clock::time_point at;   // when it was stored
};

class ResponseCache {
public:
    // The entry stored under `address`, or null.
    std::shared_ptr<const entry> find(const std::string& address) const;
    // Replace whatever is stored under `address`; the last store wins.
    void store(const std::string& address, std::shared_ptr<const entry> e);

private:
    static constexpr std::size_t shard_count = 16;
    struct Shard {
        mutable std::mutex lock;  // guards `map`; held only to copy or swap a pointer
        std::unordered_map<std::string, std::shared_ptr<const entry>> map;
    };
    Shard& shard_for(const std::string& address) const;
    mutable std::array<Shard, shard_count> shards_;
};

}  // namespace vt
