// deploy/nginx/vantorel.conf keys the proxy's answers by the parameters the
// host reads: a parameter the key left out would give every query that
// differs only in it the answer of whichever came first.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "fixture_upstream.hpp"
#include "row_queries.hpp"
#include "source_table.hpp"
#include "sources.hpp"

namespace {

// The names of the proxy location's cache key, each read as name=$arg_name.
std::set<std::string> key_names(const std::string& conf) {
    auto at = conf.find("location = /vantorel/proxy.php");
    EXPECT_NE(at, std::string::npos);
    auto key_at = conf.find("proxy_cache_key", at);
    std::string key = conf.substr(key_at, conf.find(';', key_at) - key_at);
    std::set<std::string> names;
    const std::regex pair("([a-z_]+)=\\$arg_([a-z_]+)");
    for (std::sregex_iterator it(key.begin(), key.end(), pair), end; it != end; ++it) {
        EXPECT_EQ((*it)[1], (*it)[2]) << "a name read as another's value";
        names.insert((*it)[1]);
    }
    return names;
}

TEST(DeployConf, TheProxyKeyReadsEveryParameterTheHostReads) {
    const std::string conf = vt::testing::read_file(VT_SOURCE_DIR "/deploy/nginx/vantorel.conf");
    ASSERT_FALSE(conf.empty());
    const std::set<std::string> names = key_names(conf);
    std::set<std::string> read = {"k", "time"};  // the key, and the time of a past picture
    for (const vt::SourceRow& row : vt::source_rows()) {
        for (const vt::Bound& b : row.bounds)
            if (!b.name.empty()) read.insert(std::string(b.name));
        for (const auto& [name, values] : vt::parse_query(vt::testing::row_queries().at(std::string(row.key))))
            read.insert(name);
    }
    for (const auto& name : read) EXPECT_TRUE(names.count(name)) << name << " is not in the cache key";
}

}  // namespace
