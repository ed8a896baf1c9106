// The proxy handler: target, cache look-up, shared fetch, store, answer.
#include "proxy.hpp"

#include <chrono>

#include "answer_types.hpp"
#include "cache_status.hpp"
#include "http_date.hpp"
#include "paths.hpp"
#include "replies.hpp"
#include "shared_cache.hpp"
#include "source_limits.hpp"
#include "sources.hpp"

namespace vt {
namespace {

constexpr std::string_view no_answer = "The source did not answer. Try again in a minute.";
constexpr std::string_view busy_answer = "Too many fetches are under way. Try again in a few seconds.";
constexpr std::string_view no_recording = "Nothing was recorded from this source at or before that time.";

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
    // With the validators of the copy at hand, the source may answer 304.
    auto old = up.cache.find(t.address);
    FetchResult got = up.fetcher->fetch_if(
        t.address, old ? Validators{old->upstream_etag, old->upstream_last_modified} : Validators{});
    leave.place.reset();  // the request has ended
    if (got.not_modified && !old) got.error = "status 304 without a copy";
    if (!got.ok()) {
        out.status = got.status;
        out.limited_until = answered(up, t.source, got);
        return out;
    }
    std::shared_ptr<entry> e;
    if (got.not_modified) {
        // The copy is still good: the same bytes (its tag and gzip form too), fetched now.
        e = std::make_shared<entry>(*old);
        e->fetched = up.clocks.wall();
    } else {
        e = std::make_shared<entry>();
        e->body = std::move(got.body);
        e->body.shrink_to_fit();  // kept for long: no room left over from reading it
        e->typ = served_type(got.typ, t.types);
        seal_entry(*e, up.clocks.wall());
    }
    e->at = up.clocks.mono();
    if (!got.not_modified || !got.etag.empty()) e->upstream_etag = got.etag;
    if (!got.not_modified || !got.last_modified.empty()) e->upstream_last_modified = got.last_modified;
    out.had_copy = old != nullptr || up.cache.find(t.address) != nullptr;
    out.stored = up.cache.store(t.address, e);
    // An answer too large for the cache is not recorded either.
    if (out.stored && got.not_modified) up.recorder.renew(t.address, e);
    else if (out.stored) up.recorder.record(t.address, e);
    out.got = std::move(e);
    return out;
}

// Since when the address has recordings, for the pages' status lines and time bar.
void since_header(Response& res, std::optional<WallTime> since) {
    if (since)
        res.set(recorded_since_field,
                std::to_string(std::chrono::floor<std::chrono::seconds>(*since).time_since_epoch().count()));
}

// A recorded answer for `at`: its bytes, dated when they were fetched. A
// shared cache may keep it as a copy that is no longer fresh: a newer
// recording may still come to stand at the instant.
void answer_recorded(Response& res, const std::shared_ptr<const entry>& e, const Target& t, const Wanted& w,
                     std::optional<WallTime> since) {
    answer(res, e, w, 0, t);
    res.set(http::field::date, http_date(e->fetched));
    since_header(res, since);
}

// The newest recording fetched at or before `at`, else 404, read from the
// store on this (worker) thread. The copy in memory is the newest fetch of
// all: it answers when it was fetched by then and the store holds nothing as
// new (its recording may still be on the way to the disk).
void answer_history(Response& res, const Target& t, std::int64_t at, const std::shared_ptr<const entry>& copy,
                    const Wanted& w, const Upstream& up) {
    const WallTime instant{std::chrono::seconds(at)};
    auto r = up.recorder.at_or_before(t.address, instant);
    auto since = up.recorder.earliest(t.address);
    if (copy && (!since || copy->fetched < *since)) since = copy->fetched;
    if (copy && copy->fetched <= instant && (!r || copy->fetched >= r->fetched))
        return answer_recorded(res, copy, t, w, since);
    if (!r) {
        standard_error_reply(res, http::status::not_found, no_recording);
        make_inert(res);
        no_store(res);
        since_header(res, since);
        return;
    }
    auto e = as_entry(*r, up.clocks.mono(), up.clocks.wall());
    // Renewed since `at`: the bytes stood at their first fetch, which lies before it.
    if (r->renewed > instant) e->fetched = r->fetched;
    answer_recorded(res, e, t, w, since);
}

// After a restart (or once the cache let it go), the newest recording of the
// target, now in the cache as its copy; null when nothing was recorded.
std::shared_ptr<const entry> recalled(const Target& t, Upstream& up) {
    auto r = up.recorder.newest(t.address);
    if (!r) return nullptr;
    // Another request may have brought a copy meanwhile.
    if (auto e = up.cache.find(t.address)) return e;
    std::shared_ptr<const entry> e = as_entry(*r, up.clocks.mono(), up.clocks.wall());
    up.cache.store(t.address, e);
    return e;
}

// The instant of `at`: whole Unix seconds within the history limit, not in the future.
std::optional<std::int64_t> history_instant(const Query& q, const Upstream& up) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(up.clocks.wall().time_since_epoch()).count();
    Bounded at = n(q, "at", now - up.settings.history_limit_seconds, now);
    if (!at.ok) return std::nullopt;
    return at.value;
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
    const Query q = parse_query(raw_query);
    std::optional<std::int64_t> at;
    if (q.contains("at")) at = history_instant(q, up);
    // The address as it was built at the instant asked for (the iris row's date).
    Target t = q.contains("at") && !at ? Target{}
                                       : target(q, up.settings.upstream,
                                                at ? WallTime(std::chrono::seconds(*at)) : up.clocks.wall());
    if (t.address.empty()) {
        // Refused queries touch neither the cache nor the network.
        standard_error_reply(res, http::status::bad_request, "bad request");
        make_inert(res);
        no_store(res);
        return std::nullopt;
    }
    auto e = up.cache.find(t.address);
    // The past is read from the store, on a worker; the copy in memory goes along.
    if (at) return ProxyMiss{std::move(t), std::move(e), std::move(w), at};
    if (e && is_fresh(*e, t, up)) {
        answer_copy(res, e, t, w, up);
        return std::nullopt;
    }
    return ProxyMiss{std::move(t), std::move(e), std::move(w)};
}

void proxy_fetch(ProxyMiss miss, Upstream& up, Answer done) {
    const Target& t = miss.target;
    if (miss.at) {
        Response res;
        answer_history(res, t, *miss.at, miss.copy, miss.wanted, up);
        return done(std::move(res));
    }
    // Nothing in memory: what was recorded, a hit while still fresh.
    if (!miss.copy) miss.copy = recalled(t, up);
    if (miss.copy && is_fresh(*miss.copy, t, up)) {
        Response res;
        answer_copy(res, miss.copy, t, miss.wanted, up);
        return done(std::move(res));
    }
    Answer reply = answer_once(std::move(done));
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
