// Fuzz target: the Range parser. The first 8 bytes pick the file size, the
// rest is the header. Every accepted range must lie inside the file, and the
// parts of an accepted list never add up to more than the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ranges.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t raw = 0;
    std::size_t n = size < 8 ? size : 8;
    std::memcpy(&raw, data, n);
    auto file_size = static_cast<std::int64_t>(raw % (1ull << 40));
    std::string_view header(reinterpret_cast<const char*>(data) + n, size - n);
    auto result = vt::parse_range(header, file_size);
    std::int64_t total = 0;
    if (result.outcome == vt::RangeOutcome::parts) {
        if (result.ranges.empty() || result.ranges.size() > vt::max_ranges) std::abort();
        for (const auto& r : result.ranges) {
            if (r.start < 0 || r.length <= 0 || r.start + r.length > file_size) std::abort();
            total += r.length;
        }
        if (total > file_size) std::abort();
    } else if (!result.ranges.empty() && result.outcome != vt::RangeOutcome::whole) {
        std::abort();
    }
    return 0;
}
