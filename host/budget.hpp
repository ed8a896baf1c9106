// Request budgets: at most so many requests to one source in any window of
// time, for the sources that limit how often one address may ask them. A
// request holds its place from the moment it starts until a whole window
// after it ends, so the source, whatever the delays on the way, never sees
// more than the budget in any window. Requests beyond it wait in order of
// asking, or are told when a place is expected to be free.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.hpp"

namespace vt {

class RequestBudget {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Now = std::function<Time()>;

    RequestBudget(std::size_t requests, std::chrono::steady_clock::duration window, Now now);
    RequestBudget(const RequestBudget&) = delete;
    RequestBudget& operator=(const RequestBudget&) = delete;

    // One request's place; the request ends when the place goes.
    class Place {
    public:
        Place() = default;
        explicit Place(RequestBudget* budget) : budget_(budget) {}
        Place(Place&& o) noexcept : budget_(o.budget_) { o.budget_ = nullptr; }
        Place& operator=(Place&& o) noexcept;
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        // Give the place back without a request: it is free at once.
        void unused();

    private:
        RequestBudget* budget_ = nullptr;
    };

    struct Taken {
        std::optional<Place> place;  // none: not before the deadline
        Time expected{};             // without a place: when one is expected at the earliest
    };

    // A place in order of asking: at once when one is free and nobody waits,
    // else after waiting, at most until `deadline`. When the line is surely
    // longer than that, it answers at once without a place.
    Taken take(Time deadline);

    // The earliest moment a request asking now could have a place.
    Time expected_place() const;

    std::size_t requests() const { return requests_; }

    // Send every waiting request away without a place, and every later one
    // (the process is ending: nothing waits for a window to pass).
    void close();

private:
    void end(bool asked);
    // Drop the places whose window has passed; lock_ held.
    void cool(Time now) const;
    // The earliest place of the request `ahead` places down the line; lock_ held.
    Time estimate(std::size_t ahead, Time now) const;

    const std::size_t requests_;
    const std::chrono::steady_clock::duration window_;
    const Now now_;

    mutable std::mutex lock_;        // guards everything below
    std::condition_variable moved_;  // a place or the line changed
    std::size_t busy_ = 0;           // requests under way
    mutable std::deque<Time> cooling_;  // ended requests: when their places are free, oldest first
    std::deque<std::uint64_t> line_; // tickets of the waiting requests, in order
    std::uint64_t next_ticket_ = 0;
    bool closed_ = false;
};

// The budgets of every source that has one, by the source's name.
class Budgets {
public:
    Budgets(const std::vector<SourceBudget>& settings, RequestBudget::Now now);

    // The source's budget, or null when it has none.
    RequestBudget* of(std::string_view source);
    // Close every budget (RequestBudget::close).
    void close();

private:
    std::map<std::string, std::unique_ptr<RequestBudget>, std::less<>> by_source_;
};

}  // namespace vt
