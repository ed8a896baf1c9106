// Entity-tag comparisons of If-None-Match and If-Range.
#include "etag.hpp"

#include "text.hpp"

namespace vt {

bool none_match_hits(std::string_view header, std::string_view etag) {
    // Without a tag nothing matches, not even "*".
    if (etag.empty()) return false;
    if (trim(header) == "*") return true;
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view tag = trim(header.substr(0, comma));
        // After the last entry the header becomes empty, which ends the loop.
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (tag.starts_with("W/")) tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

std::string gzip_tag(std::string_view tag) {
    // The closing quote is replaced by -gz and a new quote: "abc" becomes "abc-gz". A missing tag
    // gives an empty one, which none_match_hits refuses.
    if (tag.size() < 2) return {};
    return std::string(tag.substr(0, tag.size() - 1)) + "-gz\"";
}

bool none_match_hits_either_form(std::string_view header, std::string_view etag, bool has_gzip_form) {
    return none_match_hits(header, etag) || (has_gzip_form && none_match_hits(header, gzip_tag(etag)));
}

bool if_range_hits(std::string_view if_range, std::string_view etag) {
    // No W/ is stripped here, so a weak tag fails against a strong one.
    return !etag.empty() && trim(if_range) == etag;
}

}  // namespace vt
