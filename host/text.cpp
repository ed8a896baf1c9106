// ASCII case, trimming, percent escapes and dotted IPv4.
#include "text.hpp"

namespace vt {

// Provides text helpers that work on ASCII bytes and ignore the locale. The case functions rest on
// the single-character lower. Both percent decoders rest on escape_at and hex_value and differ
// only in how they treat a malformed escape: one refuses the whole text, the other keeps it as it
// stands. dotted_quad reads an IPv4 address by eating the text from the front.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Bytes outside A to Z are compared as they are, so accented letters in UTF-8 match only in the
// same case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s, std::string_view chars) {
    auto first = s.find_first_not_of(chars);
    // Empty text, or text made only of `chars`, ends here; the length below needs a first
    // character to count from. The result is a view into `s`.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(chars) - first + 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The byte of the escape at `at` ('%' and two hex digits); -1 when there is none.
int escape_at(std::string_view s, std::size_t at) {
    // Both digits must lie inside the text: in "a%4" the escape starts at 1 and 1 + 2 reaches the
    // size 3, so there is none. `at` itself must be a valid index.
    if (s[at] != '%' || at + 2 >= s.size()) return -1;
    int hi = hex_value(s[at + 1]), lo = hex_value(s[at + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out.push_back(raw[i]);
            continue;
        }
        int byte = escape_at(raw, i);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
        // With the loop's own step this passes all three characters. Decoded bytes are not read
        // again, so "%2541" gives "%41".
        i += 2;
    }
    return out;
}

std::string percent_decode_lenient(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        int byte = escape_at(raw, i);
        // Only the one character is copied and reading resumes right after it, so a valid escape
        // behind a stray "%" still counts: "%%41" gives "%A".
        if (byte < 0) {
            out.push_back(raw[i]);
            continue;
        }
        out.push_back(static_cast<char>(byte));
        i += 2;
    }
    return out;
}

std::string percent_encode(std::string_view s, bool (*keep)(unsigned char)) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // Unsigned, because a negative char would index outside `digits`. Byte 0xE9 splits into 14
        // and 9 and gives "%E9".
        auto c = static_cast<unsigned char>(ch);
        // For the result to decode back to `s`, `keep` must not accept "%".
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::uint32_t> dotted_quad(std::string_view s, LeadingZeros zeros) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (!s.starts_with('.')) return std::nullopt;
            s.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned n = 0;
        // Reads up to four digits, one more than allowed, so that an overlong part is noticed
        // while `n` stays too small to overflow.
        while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9')
            n = n * 10 + static_cast<unsigned>(s[digits++] - '0');
        if (digits == 0 || digits > 3 || n > 255) return std::nullopt;
        // A lone "0" is still accepted. Where leading zeros are allowed, "010" is read as decimal
        // 10, not as octal.
        if (zeros == LeadingZeros::refused && digits > 1 && s[0] == '0') return std::nullopt;
        s.remove_prefix(digits);
        // The first part ends up in the highest byte: parts 1, 2, 3 and 4 give 0x01020304.
        value = value << 8 | n;
    }
    // Text after the fourth part, such as a fifth part or a port, refuses the whole.
    if (!s.empty()) return std::nullopt;
    return value;
}

}  // namespace vt
