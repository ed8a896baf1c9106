// zlib's inflate with the gzip wrapper.
#include "gunzip.hpp"

#include <zlib.h>

namespace vt::testing {

// Inflates the input in 64 KiB chunks until zlib stops, and returns the bytes only if the stream
// ended exactly at the last input byte, so trailing data or a second member gives none.
std::optional<std::string> gunzip(std::string_view packed) {
    z_stream z{};
    // 15 is the largest window; the added 16 makes zlib accept only a gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char chunk[65536];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut short
    }
    bool whole = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace vt::testing
