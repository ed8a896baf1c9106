// The Content-Type a proxied answer goes out with: the upstream's own value
// only when it names one of the row's types and is plain header text.
#include <gtest/gtest.h>

#include "answer_types.hpp"
#include "source_table.hpp"

namespace {

TEST(ServedType, UpstreamValueOnlyWhenItsTypeIsAllowedAndItIsPlainText) {
    const auto xml = vt::source_row("ndbc")->types;
    struct Case { std::string sent; const char* served; };
    const Case cases[] = {
        {"text/xml", "text/xml"},
        {"Application/XML; charset=utf-8", "Application/XML; charset=utf-8"},
        {" text/xml ;charset=latin1", " text/xml ;charset=latin1"},
        {"text/html", "text/xml"},
        {"", "application/octet-stream"},
        // Control characters could end the header line or start another one.
        {"text/xml; charset=utf-8\r\nSet-Cookie: a=b", "text/xml"},
        {"text/xml;\ncharset=utf-8", "text/xml"},
        {std::string("text/xml;\0x", 10), "text/xml"},
        {"text/xml; q=\x7f", "text/xml"},
        {"text/xml; \x01", "text/xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::served_type(c.sent, xml), c.served) << '"' << c.sent << '"';
    // A key outside the table has no row; without types anything becomes octet-stream.
    EXPECT_EQ(vt::source_row("nope"), nullptr);
    EXPECT_EQ(vt::served_type("text/html", {}), "application/octet-stream");
}

}  // namespace
