// The answer to a page opened at http://localhost:<port>/...: the same 403
// as any foreign Host, but as a short HTML page that names the address the
// program does answer. The page is inert: no script, no style, no outside
// resource, and a Content-Security-Policy that sandboxes it. Nothing of the
// request is echoed.
#pragma once

#include <string_view>

#include "http_types.hpp"
#include "settings.hpp"

namespace vt {

// True when host is "localhost" (any case, with or without the trailing
// dot) with the listening port, the name a user types for this computer.
bool is_local_name_host(std::string_view host, const Settings& settings);

// For such a host: the 403 page, and true; for any other host nothing is
// set and the answer is false.
bool wrong_address_reply(Response& res, std::string_view host, const Settings& settings);

}  // namespace vt
