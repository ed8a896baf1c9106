// zlib's deflate in gzip form, and reading Accept-Encoding.
#include "gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "text.hpp"

namespace vt {
namespace {

// The quality of one member ("gzip;q=0.5" -> 0.5); 1 without q, -1 when unreadable.
double quality(std::string_view params) {
    // The first q parameter decides and parameters before it are skipped; when no semicolon is
    // left, params becomes empty and the loop ends.
    while (!params.empty()) {
        auto semi = params.find(';');
        std::string_view p = trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
        if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
            std::string_view v = trim(p.substr(2));
            double q = 0;
            auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), q);
            // The number must fill the whole value: "0.5x", "1.5" and an empty value all give -1.
            if (err != std::errc{} || end != v.data() + v.size() || q < 0 || q > 1) return -1;
            return q;
        }
    }
    return 1;
}

}  // namespace

std::optional<std::string> gzip(std::string_view bytes) {
    // avail_in is a uInt, so a larger size would be cut by the cast below and only part of the
    // input compressed.
    if (bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream z{};
    // 15 window bits plus 16: the gzip wrapper; level 9, memory level 8 (zlib's default).
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // deflateBound covers the worst case for these settings, so a single deflate call with
    // Z_FINISH can write the whole stream.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    std::size_t written = out.size() - z.avail_out;
    // Frees zlib's state before the result is checked, so the failure return does not leak it.
    deflateEnd(&z);
    if (r != Z_STREAM_END) return std::nullopt;
    out.resize(written);
    out.shrink_to_fit();
    return out;
}

bool accepts_gzip(std::string_view header) {
    // -1 means not named, which differs from a quality of 0, an explicit refusal.
    double gzip_q = -1, any_q = -1;
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view member = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        auto semi = member.find(';');
        std::string coding = lower(trim(member.substr(0, semi)));
        double q = quality(semi == std::string_view::npos ? std::string_view{} : member.substr(semi + 1));
        // A coding named twice keeps its highest quality, and an unreadable one (-1) counts as not
        // named.
        if (coding == "gzip" || coding == "x-gzip") gzip_q = std::max(gzip_q, q);
        else if (coding == "*") any_q = std::max(any_q, q);
    }
    // "gzip;q=0, *" gives 0 and 1 and is refused here; "br, *;q=0.5" leaves gzip_q at -1, so the
    // star accepts it.
    if (gzip_q >= 0) return gzip_q > 0;
    return any_q > 0;
}

bool compressible_type(std::string_view content_type) {
    // Without a semicolon, find gives npos and substr keeps the whole value; "Text/HTML;
    // charset=utf-8" becomes "text/html".
    std::string media = lower(trim(content_type.substr(0, content_type.find(';'))));
    return media.starts_with("text/") || media == "application/json" || media.ends_with("+json") ||
           media == "application/xml" || media.ends_with("+xml") || media == "application/javascript" ||
           media == "image/svg+xml";
}

}  // namespace vt
