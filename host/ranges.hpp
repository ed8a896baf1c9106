// The Range header parser of the file server.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vt {

struct ByteRange {
    std::int64_t start = 0;
    std::int64_t length = 0;
};

enum class RangeOutcome {
    whole,          // no usable Range: serve the whole file with 200
    parts,          // serve the ranges with 206
    invalid,        // 416 "invalid range"
    no_overlap,     // 416 with Content-Range "bytes */size"
};

struct RangeResult {
    RangeOutcome outcome = RangeOutcome::whole;
    std::vector<ByteRange> ranges;
};

// More ranges than this in one header are ignored (the whole file is served).
constexpr std::size_t max_ranges = 100;

// Parse a Range header value against a file of size bytes. An empty header
// gives whole. Ranges past the end are dropped; when all are, no_overlap.
// Lists whose parts add up to more than the file, or that hold more than
// max_ranges parts, are ignored as a whole: they only serve to amplify.
RangeResult parse_range(std::string_view header, std::int64_t size);

}  // namespace vt
