// Checks on the raw bytes of a request head that the HTTP parser lets pass:
// folded header lines, duplicate Host, NUL and stray CR/LF, and a body length
// given twice or in two ways.
#pragma once

#include <string_view>

namespace vt {

enum class HeadVerdict { ok, bad };

// head: the request line and header lines, up to and including the blank line.
HeadVerdict check_raw_head(std::string_view head);

// True when the client waits for "100 Continue" before it sends its body.
bool expects_continue(std::string_view head);

}  // namespace vt
