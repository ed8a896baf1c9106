// gzip (RFC 1952) with zlib, for the answers that go out compressed: the
// proxy's text answers, compressed once when they are stored (the asset tree
// is compressed once at build time, tools/gzip-assets.js), and what
// Accept-Encoding says of the client.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// `bytes` gzip-compressed at the best level, with no name and no time in the
// header (the same bytes always give the same result); none when zlib fails.
std::optional<std::string> gzip(std::string_view bytes);

// True when an Accept-Encoding value takes gzip: "gzip", "x-gzip" or "*"
// with a quality above 0 (an explicit "gzip;q=0" refuses it whatever "*" says).
bool accepts_gzip(std::string_view accept_encoding);

// Media types that are text and worth compressing (JSON, XML, text/*, JavaScript, SVG).
bool compressible_type(std::string_view content_type);

}  // namespace vt
