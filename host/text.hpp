// The small text and URL pieces the host reads and writes in many places:
// ASCII case, blanks, percent escapes and strict dotted IPv4. Pure functions;
// any thread. (Prefixes and suffixes: std::string_view's starts_with and
// ends_with.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// ASCII case only: protocol text, never the user's language.
char lower(char c);
std::string lower(std::string_view s);
bool equals_ignoring_case(std::string_view a, std::string_view b);

// HTTP's optional whitespace; other sets are named where they are used.
inline constexpr std::string_view blanks = " \t";
// `s` without the characters of `chars` at either end.
std::string_view trim(std::string_view s, std::string_view chars = blanks);

// The value of a hexadecimal digit of either case; -1 for any other byte.
int hex_value(char c);

// Decode %XX escapes; nothing on a malformed escape. "+" stays "+".
std::optional<std::string> percent_decode(std::string_view raw);
// Decode %XX escapes; a '%' that starts no escape stays as written.
std::string percent_decode_lenient(std::string_view raw);
// Percent-encode (upper-case hex) every byte that `keep` refuses.
std::string percent_encode(std::string_view s, bool (*keep)(unsigned char));

// Dotted IPv4 text, strictly: four decimal parts of 0 to 255, one to three
// digits each, with or without leading zeros ("010" is ten where allowed).
enum class LeadingZeros { allowed, refused };
std::optional<std::uint32_t> dotted_quad(std::string_view s, LeadingZeros zeros);

}  // namespace vt
