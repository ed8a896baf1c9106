// The proxy handler: target, cache look-up, shared fetch, store, answer.
#include "proxy.hpp"

#include <chrono>

#include "answer_types.hpp"
#include "cache_status.hpp"
#include "paths.hpp"
#include "replies.hpp"
#include "shared_cache.hpp"
#include "source_limits.hpp"
#include "sources.hpp"

namespace vt {
namespace {

constexpr std::string_view no_answer = "The source did not answer. Try again in a minute.";
constexpr std::string_view busy_answer = "Too many fetches are under way. Try again in a few seconds.";

// The entry's bytes as they are stored, in the form the request takes
// (shared_cache.hpp); the body keeps the entry alive.
void answer(Response& res, const std::shared_ptr<const entry>& e, const Wanted& w, std::int64_t remaining,
            const Target& t) {
    make_inert(res);
    represent(res, e, w, remaining, t.fresh.count());
}

std::int64_t whole_seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

// A stored copy with its age; stale once as old as the freshness time.
void answer_copy(Response& res, const std::shared_ptr<const entry>& e, const Target& t, const Wanted& w,
                 const Upstream& up, int fwd_status = 0) {
    auto age = up.clocks.mono() - e->at;
    answer(res, e, w, t.fresh.count() - whole_seconds(age), t);
    copy_headers(res, whole_seconds(age), t.fresh.count(), age >= t.fresh, fwd_status);
}

void no_source(Response& res) {
    standard_error_reply(res, http::status::bad_gateway, no_answer);
    make_inert(res);
    no_store(res);
}

// The fetch could not run now (the bounds of fetches under way, or no thread).
void busy(Response& res, const Upstream& up) {
    res.set(http::field::retry_after, std::to_string(up.settings.fetch_retry_after_seconds));
    standard_error_reply(res, http::status::service_unavailable, busy_answer);
    make_inert(res);
    no_store(res);
}

// An entry exactly as old as the freshness time is stale.
bool is_fresh(const entry& e, const Target& t, const Upstream& up) { return up.clocks.mono() - e.at < t.fresh; }

// The stored copy of the target while it is fresh, else null.
std::shared_ptr<const entry> fresh_copy(const Target& t, const Upstream& up) {
    auto e = up.cache.find(t.address);
    return e && is_fresh(*e, t, up) ? e : nullptr;
}

Landing cached_landing(std::shared_ptr<const entry> e) {
    Landing out;
    out.got = std::move(e);
    out.cached = true;
    return out;
}

// The one fetch of an address that every waiting request shares, within
// what the source allows (source_limits.hpp).
Landing fetch_and_store(Upstream& up, const Target& t, bool have_copy) {
    // A copy that another fetch stored since the request was decided will do.
    if (auto e = fresh_copy(t, up)) return cached_landing(std::move(e));
    Landing out;
    Leave leave = leave_to_ask(up, t.source, have_copy);
    if (leave.limited_until) {
        out.limited_until = leave.limited_until;
        out.budget_spent = leave.budget_spent;
        return out;
    }
    // So will one that came while this request waited in line.
    if (leave.place) {
        if (auto e = fresh_copy(t, up)) {
            leave.place->unused();
            return cached_landing(std::move(e));
        }
    }
    FetchResult got = up.fetcher->fetch(t.address);
    leave.place.reset();  // the request has ended
    if (!got.ok()) {
        out.status = got.status;
        out.limited_until = answered(up, t.source, got);
        return out;
    }
    auto e = std::make_shared<entry>();
    e->body = std::move(got.body);
    e->body.shrink_to_fit();  // kept for long: no room left over from reading it
    e->typ = served_type(got.typ, t.types);
    e->at = up.clocks.mono();
    seal_entry(*e, up.clocks.wall());
    out.had_copy = up.cache.find(t.address) != nullptr;
    out.stored = up.cache.store(t.address, e);
    out.got = std::move(e);
    return out;
}

// The answer of a request whose fetch has landed.
void answer_landing(Response& res, const Landing& l, const Target& t, const Wanted& w, const Upstream& up) {
    if (l.got && l.cached) return answer_copy(res, l.got, t, w, up);
    if (l.got) {
        answer(res, l.got, w, t.fresh.count(), t);
        fetched_headers(res, l.had_copy, l.stored);
        return;
    }
    // Any stored copy will do, whatever its age; another request may have stored it meanwhile.
    // While the source limits requests, the answer says until when.
    if (auto e = up.cache.find(t.address)) {
        answer_copy(res, e, t, w, up, l.status);
        if (l.limited_until) retry_after_header(res, *l.limited_until, up.clocks.mono());
        return;
    }
    if (l.busy) return busy(res, up);
    if (l.limited_until) {
        if (l.budget_spent) budget_spent_reply(res, *l.limited_until, up.clocks.mono());
        else limited_reply(res, *l.limited_until, up.clocks.mono());
        make_inert(res);
        no_store(res);
        return;
    }
    no_source(res);
}

}  // namespace

// Steps 1 and 2: a refused query, or a fresh entry.
std::optional<ProxyMiss> proxy_without_fetch(std::string_view raw_query, Wanted w, Response& res, Upstream& up) {
    Target t = target(parse_query(raw_query), up.settings.upstream, up.clocks.wall());
    if (t.address.empty()) {
        // Refused queries touch neither the cache nor the network.
        standard_error_reply(res, http::status::bad_request, "bad request");
        make_inert(res);
        no_store(res);
        return std::nullopt;
    }
    auto e = up.cache.find(t.address);
    if (e && is_fresh(*e, t, up)) {
        answer_copy(res, e, t, w, up);
        return std::nullopt;
    }
    return ProxyMiss{std::move(t), std::move(e), std::move(w)};
}

void proxy_fetch(ProxyMiss miss, Upstream& up, Answer done) {
    Answer reply = answer_once(std::move(done));
    const Target& t = miss.target;
    up.flights.join(
        t.address, std::string(t.source),
        [&up, t, have = miss.copy != nullptr] { return fetch_and_store(up, t, have); },
        [&up, t, w = miss.wanted, reply](const Landing& l) {
            Response res;
            answer_landing(res, l, t, w, up);
            reply(std::move(res));
        });
    // With a copy at hand, wait for the fetch only so long; it still lands in the cache.
    if (miss.copy) {
        up.timers.after(std::chrono::milliseconds(up.settings.stale_wait_milliseconds),
                        [&up, t, copy = std::move(miss.copy), w = miss.wanted, reply] {
                            Response res;
                            answer_copy(res, copy, t, w, up);
                            reply(std::move(res));
                        });
    }
}

void proxy(const Request& req, Upstream& up, Answer done) {
    std::string_view raw_query;
    if (auto parts = split_target(req.target())) raw_query = parts->query;
    Response now;
    auto miss = proxy_without_fetch(raw_query, wanted(req), now, up);
    if (!miss) return done(std::move(now));
    proxy_fetch(std::move(*miss), up, std::move(done));
}

void proxy(const Request& req, Response& res, Upstream& up) {
    wait_for_answer([&](Answer done) { proxy(req, up, std::move(done)); }, res);
}

}  // namespace vt
