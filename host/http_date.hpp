// An instant as an HTTP date (RFC 9110, 5.6.7: IMF-fixdate, always GMT).
#pragma once

#include <chrono>
#include <string>

namespace vt {

// "Sun, 06 Nov 1994 08:49:37 GMT", the instant rounded down to the second.
std::string http_date(std::chrono::system_clock::time_point t);

}  // namespace vt
