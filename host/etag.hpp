// Revalidation by entity tag: every file of the asset tree carries a strong
// tag made at build time (and every proxy answer one of its bytes,
// shared_cache.hpp), and a request whose If-None-Match names it is answered
// 304 (the files still go out with Cache-Control: no-cache).
#pragma once

#include <string>
#include <string_view>

namespace vt {

// If-None-Match against a file's tag: "*", or any listed tag equal to it by
// the weak comparison (a W/ prefix ignored).
bool none_match_hits(std::string_view if_none_match, std::string_view etag);

// The tag of a body's gzip form, told from the body's own tag: "-gz" within
// the quotes (each form has a tag of its own; either names the same bytes).
std::string gzip_tag(std::string_view tag);

// If-None-Match against the tag of a body or, when it has one, of its gzip form.
bool none_match_hits_either_form(std::string_view if_none_match, std::string_view etag, bool has_gzip_form);

// If-Range against a file's tag: exactly its strong tag (a date never matches).
bool if_range_hits(std::string_view if_range, std::string_view etag);

}  // namespace vt
