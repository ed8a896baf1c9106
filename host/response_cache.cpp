// One map and one use order under one lock; entries released outside it.
#include "response_cache.hpp"

#include <vector>

#include "platform/release_memory.hpp"

namespace vt {
namespace {

// Bookkeeping of one slot beyond its strings: map node, list node, control block.
constexpr std::size_t slot_overhead = 256;
// Memory goes back to the system once this much was evicted since the last time.
constexpr std::size_t trim_after_bytes = std::size_t{8} << 20;

}  // namespace

ResponseCache::ResponseCache(std::size_t limit_bytes) : limit_(limit_bytes) { keep_memory_returnable(); }

std::size_t ResponseCache::cost(const std::string& address, const entry& e) {
    return e.body.capacity() + e.typ.capacity() + e.tag.capacity() + e.gzip.capacity() + 2 * address.capacity() + sizeof(entry) + slot_overhead;
}

std::shared_ptr<const entry> ResponseCache::find(const std::string& address) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = map_.find(address);
    if (it == map_.end()) return nullptr;
    used_.splice(used_.begin(), used_, it->second.used);
    return it->second.e;
}

bool ResponseCache::store(const std::string& address, std::shared_ptr<const entry> e) {
    std::vector<std::shared_ptr<const entry>> gone;  // released after the lock, outside it
    bool kept = false, trim = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (auto it = map_.find(address); it != map_.end()) {
            bytes_ -= it->second.bytes;
            used_.erase(it->second.used);
            gone.push_back(std::move(it->second.e));
            map_.erase(it);
        }
        std::size_t size = cost(address, *e);
        if (size <= limit_ / 4) {
            used_.push_front(address);
            map_.emplace(address, Slot{std::move(e), used_.begin(), size});
            bytes_ += size;
            kept = true;
        }
        while (bytes_ > limit_ && !used_.empty()) {
            auto it = map_.find(used_.back());
            bytes_ -= it->second.bytes;
            freed_since_trim_ += it->second.bytes;
            gone.push_back(std::move(it->second.e));
            map_.erase(it);
            used_.pop_back();
        }
        if (freed_since_trim_ >= trim_after_bytes) {
            freed_since_trim_ = 0;
            trim = true;
        }
    }
    gone.clear();
    if (trim) release_free_memory();
    return kept;
}

std::size_t ResponseCache::bytes() const {
    std::lock_guard<std::mutex> g(lock_);
    return bytes_;
}

std::size_t ResponseCache::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return map_.size();
}

}  // namespace vt
