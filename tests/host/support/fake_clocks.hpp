// Clocks a test moves by hand, for the upstream state's cache ages and dates.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "upstream.hpp"

namespace vt::testing {

// Keeps a steady and a wall time in shared atomic counters that stand still until a test moves
// them, each apart from the other: advancing the steady time leaves the date alone.
struct FakeClocks {
    std::shared_ptr<std::atomic<long long>> mono_ms = std::make_shared<std::atomic<long long>>(1000000);
    std::shared_ptr<std::atomic<long long>> wall_s =
        std::make_shared<std::atomic<long long>>(1766318400);  // 2025-12-21 12:00:00 UTC

    void advance(std::chrono::milliseconds d) { *mono_ms += d.count(); }
    void set_wall(std::chrono::system_clock::time_point t) {
        *wall_s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    }

    Clocks clocks() const {
        Clocks c;
        // The lambdas copy the shared pointers, not this object, so they outlive it and still see
        // later moves.
        auto m = mono_ms;
        auto w = wall_s;
        c.mono = [m] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m->load())); };
        c.wall = [w] { return std::chrono::system_clock::time_point(std::chrono::seconds(w->load())); };
        return c;
    }
};

}  // namespace vt::testing
