// The request budget's places, line and estimates.
#include "budget.hpp"

#include <algorithm>

namespace vt {

using std::chrono::milliseconds;

RequestBudget::RequestBudget(std::size_t requests, std::chrono::steady_clock::duration window, Now now)
    : requests_(std::max<std::size_t>(1, requests)), window_(window), now_(std::move(now)) {}

RequestBudget::Place& RequestBudget::Place::operator=(Place&& o) noexcept {
    if (this != &o) {
        if (budget_) budget_->end(true);
        budget_ = o.budget_;
        o.budget_ = nullptr;
    }
    return *this;
}

RequestBudget::Place::~Place() {
    if (budget_) budget_->end(true);
}

void RequestBudget::Place::unused() {
    if (budget_) budget_->end(false);
    budget_ = nullptr;
}

void RequestBudget::end(bool asked) {
    std::lock_guard<std::mutex> g(lock_);
    --busy_;
    if (asked) cooling_.push_back(now_() + window_);
    moved_.notify_all();
}

void RequestBudget::cool(Time now) const {
    while (!cooling_.empty() && cooling_.front() <= now) cooling_.pop_front();
}

RequestBudget::Time RequestBudget::estimate(std::size_t ahead, Time now) const {
    // When each place is free at the earliest: now, at the end of its window,
    // or (under way) a whole window from now.
    std::vector<Time> free;
    free.reserve(requests_);
    for (Time t : cooling_) free.push_back(t);
    for (std::size_t i = 0; i < busy_; ++i) free.push_back(now + window_);
    while (free.size() < requests_) free.push_back(now);
    std::make_heap(free.begin(), free.end(), std::greater<>());
    // Those ahead take the earliest places and hold each for a window at least.
    for (std::size_t i = 0; i < ahead; ++i) {
        std::pop_heap(free.begin(), free.end(), std::greater<>());
        free.back() = std::max(free.back(), now) + window_;
        std::push_heap(free.begin(), free.end(), std::greater<>());
    }
    return std::max(free.front(), now);
}

RequestBudget::Time RequestBudget::expected_place() const {
    std::lock_guard<std::mutex> g(lock_);
    Time now = now_();
    cool(now);
    return estimate(line_.size(), now);
}

RequestBudget::Taken RequestBudget::take(Time deadline) {
    std::unique_lock<std::mutex> lock(lock_);
    Time now = now_();
    cool(now);
    Time expected = estimate(line_.size(), now);
    // A deadline the clock has passed since the caller read it still takes a place free at once.
    if (closed_ || expected > std::max(deadline, now)) return {std::nullopt, expected};
    std::uint64_t ticket = next_ticket_++;
    line_.push_back(ticket);
    for (;;) {
        now = now_();
        cool(now);
        if (line_.front() == ticket && busy_ + cooling_.size() < requests_) {
            line_.pop_front();
            ++busy_;
            moved_.notify_all();
            return {Place(this), now};
        }
        if (now >= deadline || closed_) {
            line_.erase(std::find(line_.begin(), line_.end(), ticket));
            moved_.notify_all();
            return {std::nullopt, estimate(line_.size(), now)};
        }
        // Wake when the next place may be free; in short slices, so that a
        // clock other than the steady one (tests) is followed too.
        auto wait = milliseconds(50);
        if (!cooling_.empty()) wait = std::min(wait, std::chrono::ceil<milliseconds>(cooling_.front() - now));
        moved_.wait_for(lock, std::max(wait, milliseconds(1)));
    }
}

void RequestBudget::close() {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
    moved_.notify_all();
}

Budgets::Budgets(const std::vector<SourceBudget>& settings, RequestBudget::Now now) {
    for (const SourceBudget& b : settings) {
        if (b.requests <= 0 || b.window_seconds <= 0) continue;
        by_source_[b.source] = std::make_unique<RequestBudget>(static_cast<std::size_t>(b.requests),
                                                               std::chrono::seconds(b.window_seconds), now);
    }
}

RequestBudget* Budgets::of(std::string_view source) {
    auto it = by_source_.find(source);
    return it == by_source_.end() ? nullptr : it->second.get();
}

void Budgets::close() {
    for (auto& [source, budget] : by_source_) budget->close();
}

}  // namespace vt
