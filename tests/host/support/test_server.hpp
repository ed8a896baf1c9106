// The real server object on an ephemeral loopback port, with a clock the
// test controls and a tree of its choosing; stopped and joined on scope exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "assets.hpp"
#include "clock.hpp"
#include "gate.hpp"
#include "server.hpp"
#include "settings.hpp"

namespace vt::testing {

class TestServer {
public:
    // upstream may be null: routes 2 and 3 then answer 404.
    explicit TestServer(const AssetTree& tree, Upstream* upstream = nullptr,
                        Settings settings = Settings::defaults());
    ~TestServer();

    std::uint16_t port() const { return settings_.listen_port; }
    const Settings& settings() const { return settings_; }
    // "127.0.0.1:<port>", the one accepted Host.
    std::string host() const { return settings_.accepted_host(); }
    std::string origin() const { return settings_.accepted_origin(); }

    // The test's clock: the seconds the gate stores, and the last stored value.
    void set_now(std::int64_t seconds) { now_->store(seconds); }
    std::int64_t last_seen() const { return clock_->last(); }

private:
    Settings settings_;
    std::shared_ptr<std::atomic<std::int64_t>> now_;
    std::unique_ptr<LastSeenClock> clock_;
    Server server_;
    std::unique_ptr<Gate> gate_;
};

}  // namespace vt::testing
