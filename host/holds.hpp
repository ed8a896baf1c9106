// Sources that answered 429 ("too many requests"): each is left alone until
// the moment it named, or a default time after its answer. Internally locked;
// any thread.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class Holds {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Leave `source` alone until `until`; a later moment already set stays.
    void hold(std::string_view source, Time until);
    // The moment `source` may be asked again, while that lies after `now`.
    std::optional<Time> until(std::string_view source, Time now) const;

private:
    mutable std::mutex lock_;                            // guards until_
    std::map<std::string, Time, std::less<>> until_;     // source -> end of its hold
};

}  // namespace vt
