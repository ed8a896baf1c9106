// Sharded map of immutable entries; each lock is held only to copy or swap a pointer.
#include "response_cache.hpp"

#include <functional>

namespace vt {

ResponseCache::Shard& ResponseCache::shard_for(const std::string& address) const {
    return shards_[std::hash<std::string>{}(address) % shard_count];
}

std::shared_ptr<const entry> ResponseCache::find(const std::string& address) const {
    Shard& s = shard_for(address);
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.map.find(address);
    return it == s.map.end() ? nullptr : it->second;
}

void ResponseCache::store(const std::string& address, std::shared_ptr<const entry> e) {
    Shard& s = shard_for(address);
    std::shared_ptr<const entry> old;  // released after the lock, outside it
    std::lock_guard<std::mutex> g(s.lock);
    auto& slot = s.map[address];
    old.swap(slot);
    slot = std::move(e);
}

}  // namespace vt
