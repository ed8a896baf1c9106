// The Retry-After header of an upstream answer (RFC 9110, 10.2.3): a number
// of seconds or an HTTP date.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vt {

// How long from `now` the value asks to wait (0 for a date already past);
// none for a value that is neither form.
std::optional<std::chrono::seconds> retry_after_delay(std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace vt
