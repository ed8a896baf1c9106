// The proxy handler: target, cache look-up, fetch, store, answer.
#include "proxy.hpp"

#include "paths.hpp"
#include "replies.hpp"
#include "sources.hpp"

namespace vt {
namespace {

constexpr std::string_view default_type = "application/octet-stream";
constexpr std::string_view no_answer = "The source did not answer. Try again in a minute.";

void answer(Response& res, const entry& e) {
    res.result(http::status::ok);
    res.set(http::field::content_type, e.typ);
    res.body() = e.body;
    res.prepare_payload();
}

}  // namespace

void proxy(const Request& req, Response& res, Upstream& up) {
    std::string_view raw_query;
    auto raw_target = req.target();
    if (auto parts = split_target(std::string_view(raw_target.data(), raw_target.size())))
        raw_query = parts->query;

    // Refused queries touch neither the cache nor the network.
    Target t = target(parse_query(raw_query), up.settings.upstream, up.clocks.wall());
    if (t.address.empty()) {
        standard_error_reply(res, http::status::bad_request, "bad request");
        return;
    }

    // A fresh entry answers at once; one exactly as old as the freshness time is stale.
    if (auto e = up.cache.find(t.address); e && up.clocks.mono() - e->at < t.fresh) {
        answer(res, *e);
        return;
    }

    // No lock is held here: concurrent misses each fetch, the last store wins.
    FetchResult got = up.fetcher->fetch(t.address);
    if (!got.ok()) {
        // Another request may have stored an answer meanwhile; any age will do.
        if (auto e = up.cache.find(t.address)) {
            answer(res, *e);
        } else {
            standard_error_reply(res, http::status::bad_gateway, no_answer);
        }
        return;
    }

    auto e = std::make_shared<entry>();
    e->body = std::move(got.body);
    e->typ = got.typ.empty() ? std::string(default_type) : std::move(got.typ);
    e->at = up.clocks.mono();
    up.cache.store(t.address, e);
    answer(res, *e);
}

}  // namespace vt
