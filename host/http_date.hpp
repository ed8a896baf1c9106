// An HTTP date (RFC 9110, 5.6.7): "Sun, 03 Jan 2027 14:22:00 GMT".
#pragma once

#include <chrono>
#include <string>

namespace vt {

std::string http_date(std::chrono::system_clock::time_point t);

}  // namespace vt
