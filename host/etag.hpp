// Revalidation of the asset tree by entity tag: every file carries a strong
// tag made at build time, and a request whose If-None-Match names it is
// answered 304 (the files still go out with Cache-Control: no-cache).
#pragma once

#include <string_view>

namespace vt {

// If-None-Match against a file's tag: "*", or any listed tag equal to it by
// the weak comparison (a W/ prefix ignored).
bool none_match_hits(std::string_view if_none_match, std::string_view etag);

// If-Range against a file's tag: exactly its strong tag (a date never matches).
bool if_range_hits(std::string_view if_range, std::string_view etag);

}  // namespace vt
