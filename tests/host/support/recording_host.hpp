// One run of the host's upstream state on a data folder that outlives it, as
// a program started again finds it: a scripted fetcher, pinned clocks, the
// recordings kept, and the recorder's log lines collected.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fake_clocks.hpp"
#include "fixture_upstream.hpp"
#include "http_types.hpp"
#include "proxy.hpp"
#include "scripted_fetcher.hpp"
#include "sources.hpp"

namespace vt::testing {

class RecordingHost {
public:
    explicit RecordingHost(std::string data_folder) {
        settings.upstream = UpstreamBases::all(base);
        settings.site_base_address = base;
        settings.data_folder = std::move(data_folder);
        settings.keep_recordings = true;
        settings.stale_wait_milliseconds = 3600000;  // the landing answers, never the stale wait
    }
    ~RecordingHost() { stop(); }

    // A new start on the same folder and clocks, with a fetcher of its own.
    void start(bool validators = false) {
        stop();
        auto f = std::make_unique<ScriptedFetcher>(validators);
        fetcher = f.get();
        up = std::make_unique<Upstream>(settings, std::move(f), time.clocks(), start_detached_thread,
                                        [this](std::string_view line) {
                                            std::lock_guard<std::mutex> g(said_lock);
                                            said.emplace_back(line);
                                        });
    }
    // The end of a run: what was queued is written first.
    void stop() {
        if (up) up->recorder.flush();
        up.reset();
        fetcher = nullptr;
    }

    Response ask(const std::string& target) {
        Request req{http::verb::get, target, 11};
        Response res;
        proxy(req, res, *up);
        return res;
    }
    // The upstream address of a proxy query, as target() builds it now.
    Target target_of(const std::string& proxy_target) const {
        auto q = proxy_target.find('?');
        return target(parse_query(proxy_target.substr(q + 1)), settings.upstream, time.clocks().wall());
    }
    std::string address_of(const std::string& proxy_target) const { return target_of(proxy_target).address; }
    std::vector<std::string> log() {
        std::lock_guard<std::mutex> g(said_lock);
        return said;
    }

    static constexpr const char* base = "http://fixture.test";
    Settings settings;
    FakeClocks time;
    ScriptedFetcher* fetcher = nullptr;  // owned by up
    std::unique_ptr<Upstream> up;

private:
    std::mutex said_lock;
    std::vector<std::string> said;
};

}  // namespace vt::testing
