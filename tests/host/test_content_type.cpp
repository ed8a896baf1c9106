// Content types by extension and by content.
#include <gtest/gtest.h>

#include <string>

#include "content_type.hpp"

namespace {

// Pins the lookup by extension, the guess from the first bytes, and their combination, where a
// known extension wins and the content decides when the lookup gives an empty string.
TEST(ContentType, ExtensionTable) {
    struct Case {
        const char* name;
        const char* type;
    };
    // Only the last extension of the last path part counts, in any letter case: "/archive.js.map"
    // is judged as .map and "/dir.js/file" has none, so both give an empty type.
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/js/core.js", "text/javascript; charset=utf-8"},
        {"/data/land-110m.json", "application/json"},
        {"/icon-192.png", "image/png"},
        {"/icon.svg", "image/svg+xml"},
        {"/UPPER.HTML", "text/html; charset=utf-8"},
        {"/manifest.webmanifest", ""},
        {"/noext", ""},
        {"/dir.js/file", ""},
        {"/archive.js.map", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::type_by_extension(c.name), c.type) << c.name;
}

TEST(ContentType, SniffedFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        const char* type;
    };
    // The explicit lengths matter for the case with a NUL: built from the bare literal, the string
    // would end after "text then " and pass as plain text.
    const Case cases[] = {
        {"{\n  \"name\": \"Vantorel\",\n  \"start_url\": \"./\"\n}\n", "text/plain; charset=utf-8"},
        {"", "text/plain; charset=utf-8"},
        {"  <!DOCTYPE html><html>", "text/html; charset=utf-8"},
        {"<html>", "text/html; charset=utf-8"},
        {"<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
        {"\x89PNG\r\n\x1a\nrest", "image/png"},
        {"\xff\xd8\xff\xe0", "image/jpeg"},
        {"GIF89a...", "image/gif"},
        {std::string("\x01\x02\x03", 3), "application/octet-stream"},
        {std::string("text then \0 a NUL", 17), "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::sniff_content_type(c.bytes), c.type) << c.bytes;
    // Only the first 512 bytes count.
    std::string late_binary(600, 'a');
    // Index 550 lies beyond the part examined; the same byte near the start gives
    // application/octet-stream.
    late_binary[550] = '\x01';
    EXPECT_EQ(vt::sniff_content_type(late_binary), "text/plain; charset=utf-8");
}

TEST(ContentType, ManifestIsJudgedByContent) {
    EXPECT_EQ(vt::content_type_for("/manifest.webmanifest", "{\"name\":\"x\"}"),
              "text/plain; charset=utf-8");
    EXPECT_EQ(vt::content_type_for("/a.js", "\x89PNG\r\n\x1a\n"), "text/javascript; charset=utf-8");
}

}  // namespace
