// The proxy handler: target, cache look-up, shared fetch, store, answer.
#include "proxy.hpp"

#include <chrono>

#include "answer_types.hpp"
#include "cache_status.hpp"
#include "paths.hpp"
#include "replies.hpp"
#include "source_limits.hpp"
#include "sources.hpp"

namespace vt {
namespace {

constexpr std::string_view no_answer = "The source did not answer. Try again in a minute.";
constexpr std::string_view busy_answer = "Too many fetches are under way. Try again in a few seconds.";

// The entry's bytes as they are stored; the body keeps the entry alive.
void answer(Response& res, const std::shared_ptr<const entry>& e) {
    res.result(http::status::ok);
    res.set(http::field::content_type, e->typ);
    make_inert(res);
    res.body().refer(e->body, e);
    res.prepare_payload();
}

std::int64_t whole_seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

// A stored copy with its age; stale once as old as the freshness time.
void answer_copy(Response& res, const std::shared_ptr<const entry>& e, const Target& t, const Upstream& up,
                 int fwd_status = 0) {
    auto age = up.clocks.mono() - e->at;
    answer(res, e);
    copy_headers(res, whole_seconds(age), t.fresh.count(), age >= t.fresh, fwd_status);
}

void no_source(Response& res) {
    standard_error_reply(res, http::status::bad_gateway, no_answer);
    make_inert(res);
}

// The fetch could not run now (the bounds of fetches under way, or no thread).
void busy(Response& res, const Upstream& up) {
    res.set(http::field::retry_after, std::to_string(up.settings.fetch_retry_after_seconds));
    standard_error_reply(res, http::status::service_unavailable, busy_answer);
    make_inert(res);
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
        make_inert(res);
        return true;
    }
    if (auto e = up.cache.find(t.address); e && up.clocks.mono() - e->at < t.fresh) {
        answer_copy(res, e, t, up);
        return true;
    }
    return false;
}

// The one fetch of an address that every waiting request shares, within
// what the source allows (source_limits.hpp).
Landing fetch_and_store(Upstream& up, const Target& t, bool have_copy) {
    Landing out;
    Leave leave = leave_to_ask(up, t.source, have_copy);
    if (leave.limited_until) {
        out.limited_until = leave.limited_until;
        return out;
    }
    // A copy that came while this request waited in line will do.
    if (auto e = up.cache.find(t.address); leave.place && e && up.clocks.mono() - e->at < t.fresh) {
        leave.place->unused();
        out.got = e;
        out.cached = true;
        return out;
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
    out.had_copy = up.cache.find(t.address) != nullptr;
    out.stored = up.cache.store(t.address, e);
    out.got = std::move(e);
    return out;
}

// The answer of a request whose fetch has landed.
void answer_landing(Response& res, const Landing& l, const Target& t, const Upstream& up) {
    if (l.got && l.cached) return answer_copy(res, l.got, t, up);
    if (l.got) {
        answer(res, l.got);
        fetched_headers(res, l.had_copy, l.stored);
        return;
    }
    // Any stored copy will do, whatever its age; another request may have stored it meanwhile.
    // While the source limits requests, the answer says until when.
    if (auto e = up.cache.find(t.address)) {
        answer_copy(res, e, t, up, l.status);
        if (l.limited_until) retry_after_header(res, *l.limited_until, up.clocks.mono());
        return;
    }
    if (l.busy) return busy(res, up);
    if (l.limited_until) {
        limited_reply(res, *l.limited_until, up.clocks.mono());
        make_inert(res);
        return;
    }
    no_source(res);
}

}  // namespace

bool proxy_without_fetch(const Request& req, Response& res, Upstream& up) {
    return answer_without_fetch(target_of(req, up), res, up);
}

void proxy(const Request& req, Upstream& up, Answer done) {
    Target t = target_of(req, up);
    Response now;
    if (answer_without_fetch(t, now, up)) return done(std::move(now));

    Answer reply = answer_once(std::move(done));
    auto copy = up.cache.find(t.address);
    up.flights.join(
        t.address, std::string(t.source), [&up, t, have = copy != nullptr] { return fetch_and_store(up, t, have); },
        [&up, t, reply](const Landing& l) {
            Response res;
            answer_landing(res, l, t, up);
            reply(std::move(res));
        });
    // With a copy at hand, wait for the fetch only so long; it still lands in the cache.
    if (copy) {
        up.timers.after(std::chrono::milliseconds(up.settings.stale_wait_milliseconds), [&up, t, copy, reply] {
            Response res;
            answer_copy(res, copy, t, up);
            reply(std::move(res));
        });
    }
}

void proxy(const Request& req, Response& res, Upstream& up) {
    wait_for_answer([&](Answer done) { proxy(req, up, std::move(done)); }, res);
}

}  // namespace vt
