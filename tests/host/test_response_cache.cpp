// The response cache's bound: bytes, least recently used out first, and
// answers too large to keep.
#include <gtest/gtest.h>

#include <string>

#include "response_cache.hpp"

namespace {

std::shared_ptr<const vt::entry> body_of(std::size_t bytes, char c = 'x') {
    auto e = std::make_shared<vt::entry>();
    e->body.assign(bytes, c);
    e->typ = "image/png";
    return e;
}

TEST(ResponseCache, ManyKeysStayWithinTheBoundLeastRecentlyUsedFirst) {
    vt::ResponseCache cache(1 << 20);  // 1 MiB
    cache.store("keep", body_of(4000, 'k'));
    for (int i = 0; i < 30000; ++i) {
        cache.store("tile" + std::to_string(i), body_of(2700));
        if (i % 100 == 0) {
            ASSERT_TRUE(cache.find("keep"));  // used often: stays
        }
        ASSERT_LE(cache.bytes(), cache.limit());
    }
    EXPECT_TRUE(cache.find("keep"));
    EXPECT_EQ(cache.find("keep")->body, std::string(4000, 'k'));
    EXPECT_TRUE(cache.find("tile29999"));
    EXPECT_FALSE(cache.find("tile0"));
    EXPECT_GT(cache.size(), 100u);
    EXPECT_LT(cache.size(), 400u);
}

TEST(ResponseCache, AnswerLargerThanAQuarterOfTheBoundIsNotKept) {
    vt::ResponseCache cache(1 << 20);
    EXPECT_TRUE(cache.store("a", body_of(100)));
    EXPECT_TRUE(cache.store("big", body_of(200000)));
    EXPECT_FALSE(cache.store("big", body_of(300000)));  // and the older copy goes
    EXPECT_FALSE(cache.find("big"));
    EXPECT_TRUE(cache.find("a"));
    // A reader holding an evicted entry still holds it whole.
    auto held = cache.find("a");
    for (int i = 0; i < 20; ++i) cache.store("b" + std::to_string(i), body_of(200000));
    EXPECT_FALSE(cache.find("a"));
    EXPECT_EQ(held->body, std::string(100, 'x'));
}

TEST(ResponseCache, ReplacingAnEntryCountsOnlyTheNewOne) {
    vt::ResponseCache cache(1 << 20);
    cache.store("keep", body_of(4000, 'k'));
    cache.store("tile", body_of(2700));
    const std::size_t held = cache.bytes();
    // Replaced 2,000 times over (5 MiB in all): the cache holds the same bytes
    // and never thinks itself full, so the other entry stays.
    for (int i = 0; i < 2000; ++i) cache.store("tile", body_of(2700, static_cast<char>('a' + i % 26)));
    EXPECT_EQ(cache.bytes(), held);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.find("keep"));
    // A smaller replacement gives its difference back.
    cache.store("tile", body_of(100));
    EXPECT_LT(cache.bytes(), held);
}

}  // namespace
