// The host's two reply shapes: the plain-text error and the redirect.
#pragma once

#include <string>
#include <string_view>

#include "http_types.hpp"

namespace vt {

// Plain-text error: drops any Content-Length, sets the text type and nosniff,
// the status, and the message followed by one newline. Earlier headers stay.
void standard_error_reply(Response& res, http::status status, std::string_view message);

// Redirect: Location is the target made absolute against the request path
// (when it has no scheme) and percent-encoded outside ASCII; GET and HEAD get
// an HTML type unless one is set; GET gets a one-line anchor body.
void standard_redirect_reply(const Request& req, Response& res, std::string_view target,
                             http::status status);

}  // namespace vt
