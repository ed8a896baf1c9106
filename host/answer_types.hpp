// What a proxied answer may be: one of the content types its source row
// answers with (source_table.hpp), and the headers that keep any answer
// inert in our origin (nothing from outside becomes a document that runs here).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace vt {

// The Content-Type an upstream answer is sent with: as sent when its media
// type is one of `allowed`; the row's usual type when it is another one;
// "application/octet-stream" when none was sent.
std::string served_type(std::string_view upstream_type, std::span<const std::string_view> allowed);

// nosniff and a sandboxing Content-Security-Policy, on every proxy and bells answer.
void make_inert(Response& res);

}  // namespace vt
