// UTF-8 text of the host to and from the UTF-16 text of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace vt {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The value of an environment variable as UTF-8; "" when unset or empty.
std::string environment_value(std::string_view name);

}  // namespace vt
