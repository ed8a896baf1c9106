// The text kit: ASCII case, trimming, percent escapes both ways and strict
// dotted IPv4, each over the inputs that tell a right reading from a near one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "text.hpp"

namespace {

// '[' and '{' differ by 0x20, just as 'A' and 'a' do, so a comparison that merely ignored that bit
// would take them for equal. Texts of different length are never equal, even when one begins with
// the other.
TEST(Text, CaseIsAsciiOnly) {
    EXPECT_EQ(vt::lower("Content-TYPE: X"), "content-type: x");
    EXPECT_EQ(vt::lower("\xC3\x84"), "\xC3\x84");  // a non-ASCII letter is left as it is
    const std::tuple<const char*, const char*, bool> pairs[] = {
        {"Expect", "expect", true}, {"100-Continue", "100-continue", true}, {"abc", "abd", false},
        {"abc", "abcd", false},     {"[", "{", false},                      {"", "", true},
    };
    for (auto [a, b, same] : pairs) EXPECT_EQ(vt::equals_ignoring_case(a, b), same) << a << " " << b;
}

// The caller's set replaces the default one: with space and tab named, the line breaks around "x"
// stay. The last check shows that the default covers space and tab.
TEST(Text, TrimRemovesOnlyTheNamedCharactersAtTheEnds) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {" \ta b\t ", " \t", "a b"},
        {"   ", " \t", ""},
        {"", " \t", ""},
        {"\r\nx\r\n", " \t", "\r\nx\r\n"},
        {"\r\n x \v\f", " \t\n\v\f\r", "x"},
    };
    for (auto [in, chars, out] : cases) EXPECT_EQ(vt::trim(in, chars), out) << in;
    EXPECT_EQ(vt::trim(" a\t"), "a");
}

// One bad escape makes the strict form refuse the whole text; the lenient form keeps the bad '%'
// and reads on from the next character, so "%%41" gives "%A". Both leave '+' alone, unlike
// parse_query.
TEST(Text, PercentDecodingStrictAndLenient) {
    struct Case {
        const char* in;
        std::optional<std::string> strict;
        std::string lenient;
    };
    const Case cases[] = {
        {"a%2Fb", "a/b", "a/b"},
        {"%e2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"a+b", "a+b", "a+b"},
        {"p%40ss", "p@ss", "p@ss"},
        {"100%", std::nullopt, "100%"},
        {"%4", std::nullopt, "%4"},
        {"%zz%41", std::nullopt, "%zzA"},
        {"%%41", std::nullopt, "%A"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt::percent_decode(c.in), c.strict) << c.in;
        EXPECT_EQ(vt::percent_decode_lenient(c.in), c.lenient) << c.in;
    }
}

TEST(Text, PercentEncodingEscapesWhatIsNotKept) {
    // '%' counts as kept here, so it comes out unchanged and isn't escaped to "%25".
    auto printable = [](unsigned char c) { return c > 0x20 && c < 0x7f; };
    EXPECT_EQ(vt::percent_encode("a b\x01\xC3\xA9/%", printable), "a%20b%01%C3%A9/%");
    auto letters = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    EXPECT_EQ(vt::percent_encode("ab/\x7f\xff", letters), "ab%2F%7F%FF");
}

TEST(Text, DottedQuadIsStrict) {
    using Z = vt::LeadingZeros;
    const std::optional<std::uint32_t> none;
    // The first part lands in the highest byte. Leading zeros don't mean octal: "010" is ten,
    // 0x0a, and a part has at most three digits, so "0001" fails in both modes.
    const std::tuple<const char*, std::optional<std::uint32_t>, std::optional<std::uint32_t>> cases[] = {
        // text, with leading zeros allowed, with them refused
        {"1.2.3.4", 0x01020304u, 0x01020304u},
        {"0.0.0.0", 0u, 0u},
        {"255.255.255.255", 0xffffffffu, 0xffffffffu},
        {"010.0.0.1", 0x0a000001u, none},
        {"10.00.0.1", 0x0a000001u, none},
        {"0001.2.3.4", none, none},
        {"256.0.0.1", none, none},
        {"1.2.3", none, none},
        {"1.2.3.4.5", none, none},
        {"1..2.3", none, none},
        {"1.2.3.4 ", none, none},
        {"0x7f.0.0.1", none, none},
        {"127.1", none, none},
        {"", none, none},
    };
    for (auto [text, allowed, refused] : cases) {
        EXPECT_EQ(vt::dotted_quad(text, Z::allowed), allowed) << text;
        EXPECT_EQ(vt::dotted_quad(text, Z::refused), refused) << text;
    }
}

}  // namespace
