// The host's log: one line on standard error, with the UTC time, for what a
// user or a developer should learn of (the recordings cannot be written, a
// damaged recordings file was moved aside). Said once per event, never per request.
#pragma once

#include <string_view>

namespace vt {

void log_line(std::string_view text);

}  // namespace vt
