// Pure path helpers of the request side: splitting a request target and
// cleaning its path (percent-decoding is text.hpp's). No state; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text.hpp"

namespace vt {

struct TargetParts {
    std::string_view authority;  // host[:port] of an absolute-form target, else empty
    bool absolute = false;       // the target began with a scheme and "//"
    std::string_view path;       // raw (escaped) path, "/" when an absolute target has none
    std::string_view query;      // raw query without "?", empty when absent
    bool has_query = false;
};

// Split a request target in origin form ("/a?b") or absolute form
// ("http://host/a?b"). Empty when the target has neither shape.
std::optional<TargetParts> split_target(std::string_view target);

// Resolve "." and ".." segments and repeated slashes; the result starts with
// "/" and never climbs above it. A trailing slash of the input is kept.
std::string clean_path(std::string_view path);

// Percent-encode the bytes that may not stand in a header value as they are:
// controls, space and everything outside ASCII.
std::string escape_header_url(std::string_view url);

// HTML-escape text for element content and attribute values.
std::string html_escape(std::string_view text);

}  // namespace vt
