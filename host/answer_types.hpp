// What a proxied answer may be: the content types each source row answers
// with, and the headers that keep any answer inert in our origin (nothing
// from outside becomes a document that runs here).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace vt {

// The media types the source with key `key` may answer with, its usual one
// first; empty for a key outside the table.
std::span<const std::string_view> answer_types(std::string_view key);

// The Content-Type an upstream answer is sent with: as sent when its media
// type is one of `allowed`; the row's usual type when it is another one;
// "application/octet-stream" when none was sent.
std::string served_type(std::string_view upstream_type, std::span<const std::string_view> allowed);

// nosniff and a sandboxing Content-Security-Policy, on every proxy and bells answer.
void make_inert(Response& res);

}  // namespace vt
