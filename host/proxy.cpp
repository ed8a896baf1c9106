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

Target target_of(const Request& req, const Upstream& up) {
    std::string_view raw_query;
    auto raw_target = req.target();
    if (auto parts = split_target(std::string_view(raw_target.data(), raw_target.size())))
        raw_query = parts->query;
    return target(parse_query(raw_query), up.settings.upstream, up.clocks.wall());
}

// Steps 1 and 2: a refused query, or a fresh entry. An entry exactly as old
// as the freshness time is stale.
bool answer_without_fetch(const Target& t, Response& res, const Upstream& up) {
    if (t.address.empty()) {
        // Refused queries touch neither the cache nor the network.
        standard_error_reply(res, http::status::bad_request, "bad request");
        return true;
    }
    if (auto e = up.cache.find(t.address); e && up.clocks.mono() - e->at < t.fresh) {
        answer(res, *e);
        return true;
    }
    return false;
}

}  // namespace

bool proxy_without_fetch(const Request& req, Response& res, Upstream& up) {
    return answer_without_fetch(target_of(req, up), res, up);
}

void proxy(const Request& req, Response& res, Upstream& up) {
    Target t = target_of(req, up);
    if (answer_without_fetch(t, res, up)) return;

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
