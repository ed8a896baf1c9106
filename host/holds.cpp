// The holds of sources that limit requests.
#include "holds.hpp"

namespace vt {

// Keeps one end moment per source under one lock: hold only moves it later, and until ignores it
// once it has passed, though the entry stays in the map.
void Holds::hold(std::string_view source, Time until) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = until_.find(source);
    if (it == until_.end()) until_.emplace(std::string(source), until);
    else if (it->second < until) it->second = until;
}

std::optional<Holds::Time> Holds::until(std::string_view source, Time now) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = until_.find(source);
    if (it == until_.end() || it->second <= now) return std::nullopt;
    return it->second;
}

}  // namespace vt
