// Entity-tag comparisons of If-None-Match and If-Range.
#include "etag.hpp"

namespace vt {
namespace {

// Decides whether a validator sent by the client names a file's tag; both checks trim blanks first
// and treat a file without a tag as never matching.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool none_match_hits(std::string_view header, std::string_view etag) {
    if (etag.empty()) return false;
    if (trim(header) == "*") return true;
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view tag = trim(header.substr(0, comma));
        // Without a comma the list is used up. The test matters because npos + 1 wraps to 0, which
        // would loop on the same text.
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

bool if_range_hits(std::string_view if_range, std::string_view etag) {
    return !etag.empty() && trim(if_range) == etag;
}

}  // namespace vt
