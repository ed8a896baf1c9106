// Proxy answers that a shared cache in front of the host (a reverse proxy, a
// CDN) can keep and revalidate, and that the browser can too (RFC 9111,
// RFC 5861): every stored answer goes out with
//   Cache-Control: public, max-age=<remaining freshness>,
//                  stale-while-revalidate=<freshness>, stale-if-error=86400
// a strong ETag of the bytes sent, Last-Modified (when it was fetched) and,
// for text, Vary: Accept-Encoding with the gzip form to a client that takes
// it; a matching If-None-Match gets 304. Failures carry Cache-Control: no-store.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "http_types.hpp"
#include "response_cache.hpp"

namespace vt {

// How long a failing source's copy may still be served by a cache in front.
inline constexpr std::int64_t stale_if_error_seconds = 86400;

// What a request asks of the answer's form: its If-None-Match, and whether
// it takes gzip. Copied from the request, so it may outlive it.
struct Wanted {
    std::string if_none_match;
    bool gzip = false;
};
Wanted wanted(const Request& req);

// The strong tag of a body: its SHA-1 in hex, quoted.
std::string body_tag(std::string_view body);

// Complete a new entry before it is shared: when it was fetched, its tag,
// and its gzip form when its type is text and that is smaller.
void seal_entry(entry& e, std::chrono::system_clock::time_point fetched);

// The Cache-Control value of a stored answer with `remaining` of its
// `fresh` seconds left (0 once stale).
std::string shared_cache_control(std::int64_t remaining_seconds, std::int64_t fresh_seconds);

// The answer of a stored entry, as `w` asks: the headers above, then 304 or
// the body (its gzip form when taken). Content-Type and status 200 are set.
void represent(Response& res, const std::shared_ptr<const entry>& e, const Wanted& w,
               std::int64_t remaining_seconds, std::int64_t fresh_seconds);

// A failure: nothing of it may be kept.
void no_store(Response& res);

}  // namespace vt
