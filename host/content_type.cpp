// Extension table and the content sniffer used when the table has no entry.
// On Linux there is no registry of types that takes precedence.
#include "content_type.hpp"

#include <array>
#include <utility>

#include "text.hpp"

namespace vt {

namespace {

// The keys include the dot, as type_by_extension cuts the name at the dot itself. The count is
// part of the type, so a seventh row does not compile until it is raised.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> extension_types{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
}};

bool is_ws(unsigned char c) { return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' '; }

// An HTML signature: the tag, case-insensitive, then a space or ">".
bool html_tag_at(std::string_view s, std::string_view tag) {
    // One byte beyond the tag must exist, because the byte after it decides: "<b>" matches "<B",
    // but "<br>" does not, nor does "<b" at the very end of the bytes.
    if (s.size() < tag.size() + 1 || !equals_ignoring_case(s.substr(0, tag.size()), tag)) return false;
    char after = s[tag.size()];
    return after == ' ' || after == '>';
}

// A byte that never occurs in text.
bool is_binary_byte(unsigned char c) {
    // Tab, line feed, form feed, carriage return and escape (0x1b) are left out, so text with
    // terminal colour codes still counts as text.
    return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

}  // namespace

std::string_view type_by_extension(std::string_view name) {
    auto slash = name.rfind('/');
    auto dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension, while
    // "/a.tar.gz" has ".gz".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    auto ext = name.substr(dot);
    for (const auto& [e, type] : extension_types) {
        if (equals_ignoring_case(ext, e)) return type;
    }
    return {};
}

std::string_view sniff_content_type(std::string_view bytes) {
    // substr clamps to what is there, so short content is fine, and empty content falls through
    // every test to plain text. A binary byte at offset 600 changes nothing.
    bytes = bytes.substr(0, 512);
    // Exact signatures first.
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
    if (bytes.starts_with("%PDF-")) return "application/pdf";
    // RIFF holds other formats too, so the name at offset 8 decides. The size test comes first
    // because substr throws when its start lies past the end.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (bytes.starts_with("\x1f\x8b\x08")) return "application/x-gzip";
    if (bytes.starts_with("PK\x03\x04")) return "application/zip";
    // The length is given because a plain literal would end at its leading zero byte, and the
    // empty prefix left over would match any content.
    if (bytes.starts_with(std::string_view("\0asm", 4))) return "application/wasm";
    // Byte-order marks.
    if (bytes.starts_with("\xfe\xff") || bytes.starts_with("\xff\xfe"))
        return "text/plain; charset=utf-16";
    if (bytes.starts_with("\xef\xbb\xbf")) return "text/plain; charset=utf-8";
    // Markup after leading white space.
    std::size_t i = 0;
    while (i < bytes.size() && is_ws(static_cast<unsigned char>(bytes[i]))) ++i;
    auto rest = bytes.substr(i);
    // Only the first bytes after the white space are compared, so "Hello <b>" is not HTML.
    for (std::string_view tag : {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                 "<DIV", "<FONT", "<TABLE", "<A", "<STYLE", "<TITLE", "<B",
                                 "<BODY", "<BR", "<P", "<!--"})
        if (html_tag_at(rest, tag)) return "text/html; charset=utf-8";
    // Unlike the HTML tags, this one is matched in lower case only and needs no particular byte
    // after it.
    if (rest.starts_with("<?xml")) return "text/xml; charset=utf-8";
    // Text unless a byte says otherwise.
    for (char c : bytes)
        if (is_binary_byte(static_cast<unsigned char>(c))) return "application/octet-stream";
    return "text/plain; charset=utf-8";
}

std::string_view content_type_for(std::string_view name, std::string_view bytes) {
    // A known extension wins without a look at the bytes: PNG data named "a.css" goes out as CSS.
    auto by_ext = type_by_extension(name);
    return by_ext.empty() ? sniff_content_type(bytes) : by_ext;
}

}  // namespace vt
