// The Range parser against a file of 100 bytes (and a few other sizes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ranges.hpp"

namespace {

using vt::RangeOutcome;

// One row of the table: header and file size go in, outcome and ranges are expected back. The
// ranges are compared only for the outcome `parts`, so the other rows leave them empty. They hold
// a length, not a last position: "bytes=0-4" is {0, 5}.
struct RangeCase {
    const char* header;
    std::int64_t size;
    RangeOutcome outcome;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // start, length
};

TEST(ParseRange, TableOfCases) {
    // A last position past the end is cut to the file, so "5-1000" of 100 gives 95 bytes from 5. A
    // range wholly past the end drops out while the others stand, and `no_overlap` comes only when
    // none is left. For the sum rule, 0-60 and 40-99 are 61 + 60 = 121 bytes, more than 100, while
    // 0-49 and 50-99 make exactly 100 and stay `parts`.
    const RangeCase cases[] = {
        {"", 100, RangeOutcome::whole, {}},
        {"bytes=0-4", 100, RangeOutcome::parts, {{0, 5}}},
        {"bytes=2-", 100, RangeOutcome::parts, {{2, 98}}},
        {"bytes=-5", 100, RangeOutcome::parts, {{95, 5}}},
        {"bytes=-500", 100, RangeOutcome::parts, {{0, 100}}},
        {"bytes=0-99", 100, RangeOutcome::parts, {{0, 100}}},
        {"bytes=0-1000", 100, RangeOutcome::parts, {{0, 100}}},
        {"bytes=99-", 100, RangeOutcome::parts, {{99, 1}}},
        {"bytes=0-0,-2", 100, RangeOutcome::parts, {{0, 1}, {98, 2}}},
        {"bytes=0-1,5-8", 100, RangeOutcome::parts, {{0, 2}, {5, 4}}},
        {"bytes=0-1,5-", 100, RangeOutcome::parts, {{0, 2}, {5, 95}}},
        {"bytes=5-1000", 100, RangeOutcome::parts, {{5, 95}}},
        {"bytes= 1 - 2 , 4 - 5", 100, RangeOutcome::parts, {{1, 2}, {4, 2}}},
        {"bytes=0-1,,,5-6", 100, RangeOutcome::parts, {{0, 2}, {5, 2}}},
        {"bytes=100-", 100, RangeOutcome::no_overlap, {}},
        {"bytes=100-200", 100, RangeOutcome::no_overlap, {}},
        {"bytes=-0", 100, RangeOutcome::no_overlap, {}},
        {"bytes=0-", 0, RangeOutcome::no_overlap, {}},
        {"bytes=-1", 0, RangeOutcome::no_overlap, {}},
        {"bytes=200-300,0-1", 100, RangeOutcome::parts, {{0, 2}}},
        {"bytes=2-1", 100, RangeOutcome::invalid, {}},
        {"bytes=alpha", 100, RangeOutcome::invalid, {}},
        {"bytes=a-b", 100, RangeOutcome::invalid, {}},
        {"bytes=--5", 100, RangeOutcome::invalid, {}},
        {"bytes=-", 100, RangeOutcome::invalid, {}},
        {"bytes=+1-2", 100, RangeOutcome::invalid, {}},
        {"bytes=1-+2", 100, RangeOutcome::invalid, {}},
        {"bytes=0-1,x", 100, RangeOutcome::invalid, {}},
        {"bytes=99999999999999999999-", 100, RangeOutcome::invalid, {}},
        {"items=0-1", 100, RangeOutcome::invalid, {}},
        {"Bytes=0-1", 100, RangeOutcome::invalid, {}},
        {"bytes=", 100, RangeOutcome::whole, {}},
        {"bytes=,", 100, RangeOutcome::whole, {}},
        // Parts adding up to more than the file: ignored, the whole file is served.
        {"bytes=0-,0-", 100, RangeOutcome::whole, {}},
        {"bytes=0-60,40-99", 100, RangeOutcome::whole, {}},
        {"bytes=0-49,50-99", 100, RangeOutcome::parts, {{0, 50}, {50, 50}}},
    };
    for (const auto& c : cases) {
        auto got = vt::parse_range(c.header, c.size);
        EXPECT_EQ(got.outcome, c.outcome) << c.header << " size " << c.size;
        if (got.outcome != RangeOutcome::parts) continue;
        // Fatal, because the loop below indexes the parser's ranges by the expected count and
        // would read past the end of a shorter result.
        ASSERT_EQ(got.ranges.size(), c.ranges.size()) << c.header;
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(got.ranges[i].start, c.ranges[i].first) << c.header << " part " << i;
            EXPECT_EQ(got.ranges[i].length, c.ranges[i].second) << c.header << " part " << i;
        }
    }
}

TEST(ParseRange, CapsTheNumberOfParts) {
    // Builds n one-byte ranges that do not overlap: n = 3 gives "bytes=0-0,1-1,2-2". They add up
    // to only n bytes, so with a size of 10000 it is the cap that decides and not the rule on the
    // sum.
    auto list = [](std::size_t n) {
        std::string h = "bytes=";
        for (std::size_t i = 0; i < n; ++i) h += (i ? "," : "") + std::to_string(i) + "-" + std::to_string(i);
        return h;
    };
    auto at_cap = vt::parse_range(list(vt::max_ranges), 10000);
    EXPECT_EQ(at_cap.outcome, RangeOutcome::parts);
    EXPECT_EQ(at_cap.ranges.size(), vt::max_ranges);
    // One range too many makes the header count as absent: the outcome is `whole`, not `invalid`,
    // and no partial list is left behind.
    auto over_cap = vt::parse_range(list(vt::max_ranges + 1), 10000);
    EXPECT_EQ(over_cap.outcome, RangeOutcome::whole);
    EXPECT_TRUE(over_cap.ranges.empty());
}

}  // namespace
