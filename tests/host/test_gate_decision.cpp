// The gate decides each request once, without the disk or the network: what
// it cannot answer at once it hands on as upstream work (a proxy miss with
// its target and the copy it found, or the bell inventory), and finish()
// answers from that work.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "fake_clocks.hpp"
#include "fixture_tree.hpp"
#include "fixture_upstream.hpp"
#include "gate.hpp"
#include "held_fetcher.hpp"
#include "upstream.hpp"

namespace {

using namespace std::chrono_literals;

class GateDecision : public ::testing::Test {
protected:
    GateDecision() {
        fetcher->open();
        fetcher->pad_to(200);  // large enough to be kept as the bell file
    }

    vt::Request get(const std::string& target) const {
        vt::Request req{vt::http::verb::get, target, 11};
        req.set(vt::http::field::host, settings.accepted_host());
        return req;
    }
    vt::Response finish(const vt::Request& req, vt::UpstreamWork work) {
        vt::Response res;
        vt::wait_for_answer([&](vt::Answer done) { gate.finish(req, std::move(work), std::move(done)); }, res);
        return res;
    }

    vt::testing::TempDir dir;
    vt::Settings settings = [this] {
        vt::Settings s = vt::Settings::defaults();
        s.data_folder = dir.path() + "/data";
        s.stale_wait_milliseconds = 3600000;  // the landing answers, never the stale wait
        s.keep_recordings = false;  // the store would make the data folder at start
        return s;
    }();
    vt::testing::FakeClocks time;
    vt::testing::HeldFetcher* fetcher = new vt::testing::HeldFetcher();
    vt::Upstream upstream{settings, std::unique_ptr<vt::Fetcher>(fetcher), time.clocks()};
    vt::LastSeenClock clock{[] { return std::int64_t{1}; }};
    vt::Gate gate{settings, clock, vt::testing::fixture_tree(), &upstream};
};

TEST_F(GateDecision, WhatNeedsNoUpstreamIsAnsweredAtOnce) {
    struct Case { const char* target; unsigned status; };
    const Case cases[] = {
        {"/ping", 204},
        {"/vantorel/style.css", 200},
        {"/vantorel/api.php", 200},
        {"/vantorel/proxy.php?k=nope", 400},
        {"/vantorel/proxy.php?k=adsb&lat=91&lon=0", 400},
        {"/vantorel/%zz", 400},
    };
    for (const auto& c : cases) {
        vt::Response res;
        EXPECT_FALSE(gate.decide(get(c.target), res).has_value()) << c.target;
        EXPECT_EQ(res.result_int(), c.status) << c.target;
    }
    EXPECT_EQ(fetcher->calls(), 0);
}

TEST_F(GateDecision, AProxyMissCarriesItsTargetAndCopyToTheFetch) {
    const vt::Request req = get("/vantorel/proxy.php?k=adsb&lat=51.5&lon=-0.13");
    const std::string address = settings.upstream.of("adsb") + "/v2/lat/52/lon/0/dist/250";
    std::optional<vt::UpstreamWork> work;
    auto decide = [&](vt::Response& res) -> const vt::ProxyMiss* {
        work = gate.decide(req, res);
        return work ? std::get_if<vt::ProxyMiss>(&*work) : nullptr;
    };

    // No copy: the miss names the address and its row; nothing is fetched yet.
    vt::Response res;
    const vt::ProxyMiss* miss = decide(res);
    ASSERT_NE(miss, nullptr);
    EXPECT_EQ(miss->target.address, address);
    EXPECT_EQ(miss->target.fresh, 15s);
    EXPECT_EQ(miss->target.source, "adsb");
    EXPECT_EQ(miss->target.types.front(), "application/json");
    EXPECT_EQ(miss->copy, nullptr);
    EXPECT_TRUE(res.body().empty()) << "the reply is left to the fetch";
    EXPECT_EQ(fetcher->calls(), 0);
    EXPECT_EQ(finish(req, *miss).body().view().substr(0, 8), "answer 1");
    EXPECT_EQ(fetcher->calls(), 1);

    // While fresh, the copy is answered at once.
    time.advance(14s);
    vt::Response fresh;
    EXPECT_EQ(decide(fresh), nullptr);
    EXPECT_EQ(fresh.body().view().substr(0, 8), "answer 1");
    EXPECT_EQ(fetcher->calls(), 1);

    // Stale: the miss carries the copy it found, and the fetch replaces it.
    time.advance(1s);
    vt::Response stale;
    miss = decide(stale);
    ASSERT_NE(miss, nullptr);
    EXPECT_EQ(miss->copy, upstream.cache.find(address));
    EXPECT_EQ(miss->copy->body.substr(0, 8), "answer 1");
    EXPECT_EQ(finish(req, *miss).body().view().substr(0, 8), "answer 2");
    EXPECT_EQ(fetcher->calls(), 2);
}

TEST_F(GateDecision, ABellRequestIsLeftWholeToTheWorker) {
    const vt::Request req = get("/vantorel/bells.php");
    vt::Response res;
    auto work = gate.decide(req, res);
    ASSERT_TRUE(work.has_value());
    EXPECT_TRUE(std::holds_alternative<vt::BellsRequest>(*work));
    EXPECT_FALSE(std::filesystem::exists(settings.data_folder)) << "the disk is left to the worker";
    EXPECT_EQ(fetcher->calls(), 0);

    vt::Response answered = finish(req, *work);
    EXPECT_EQ(answered.result_int(), 200);
    EXPECT_EQ(answered.body().view().substr(0, 8), "answer 1");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(settings.data_folder) / "bells.json"));
}

}  // namespace
