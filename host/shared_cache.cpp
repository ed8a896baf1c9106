// Cache-Control, validators, 304 and the gzip form of stored answers.
#include "shared_cache.hpp"

#include <boost/uuid/detail/sha1.hpp>

#include <algorithm>
#include <cstdio>

#include "etag.hpp"
#include "gzip.hpp"
#include "http_date.hpp"

namespace vt {

// Turns stored entries into HTTP answers that caches can keep and revalidate. seal_entry completes
// an entry while it can still be changed; represent later reads the tag and gzip form through a
// pointer to const, so sealing has to come first. The client's side arrives as a Wanted. From
// both, represent sets the caching headers and then settles on 304, the gzip form or the plain
// body.
Wanted wanted(const Request& req) {
    Wanted w;
    w.if_none_match = std::string(req[http::field::if_none_match]);
    w.gzip = accepts_gzip(req[http::field::accept_encoding]);
    return w;
}

std::string body_tag(std::string_view body) {
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(body.data(), body.size());
    boost::uuids::detail::sha1::digest_type digest;
    sha.get_digest(digest);
    std::string out = "\"";
    char word[9];
    for (unsigned part : digest) {
        // The zero padding gives each part at least eight digits (0x1a becomes 0000001a), so two
        // different digests cannot run together into the same text.
        std::snprintf(word, sizeof word, "%08x", part);
        out += word;
    }
    return out + "\"";
}

void seal_entry(entry& e, std::chrono::system_clock::time_point fetched) {
    e.fetched = fetched;
    e.tag = body_tag(e.body);
    if (!compressible_type(e.typ)) return;
    // A packed form that is no smaller is dropped, as is a failed packing. represent takes an
    // empty e.gzip to mean that only the plain form exists.
    if (auto packed = gzip(e.body); packed && packed->size() < e.body.size()) e.gzip = std::move(*packed);
}

std::string shared_cache_control(std::int64_t remaining, std::int64_t fresh) {
    // Negative inputs become 0: an entry 20 seconds past its freshness goes out with max-age=0.
    return "public, max-age=" + std::to_string(std::max<std::int64_t>(0, remaining)) +
           ", stale-while-revalidate=" + std::to_string(std::max<std::int64_t>(0, fresh)) +
           ", stale-if-error=" + std::to_string(stale_if_error_seconds);
}

void represent(Response& res, const std::shared_ptr<const entry>& e, const Wanted& w, std::int64_t remaining,
               std::int64_t fresh) {
    res.result(http::status::ok);
    res.set(http::field::content_type, e->typ);
    res.set(http::field::cache_control, shared_cache_control(remaining, fresh));
    // A time of exactly the epoch, which is what a default time_point holds, leaves the header
    // out.
    if (e->fetched.time_since_epoch().count() != 0) res.set(http::field::last_modified, http_date(e->fetched));
    bool packed = !e->gzip.empty();
    // Whether the gzip form exists depends on the bytes alone, so a cache
    // keeps one answer per Accept-Encoding only for text that has it.
    if (packed) res.set(http::field::vary, "Accept-Encoding");
    bool send_packed = packed && w.gzip;
    // The two forms are different bytes, so a strong tag has to differ between them.
    std::string tag = send_packed ? gzip_tag(e->tag) : e->tag;
    if (!tag.empty()) res.set(http::field::etag, tag);
    // Either form's tag names the same bytes: the client's copy is current.
    if (none_match_hits_either_form(w.if_none_match, e->tag, packed)) {
        res.result(http::status::not_modified);
        res.body().clear();
        return;
    }
    if (send_packed) {
        res.set(http::field::content_encoding, "gzip");
        res.body().refer(e->gzip, e);
    } else {
        res.body().refer(e->body, e);
    }
    // Comes after the body is chosen, because Content-Length is worked out from its size.
    res.prepare_payload();
}

void no_store(Response& res) { res.set(http::field::cache_control, "no-store"); }

}  // namespace vt
