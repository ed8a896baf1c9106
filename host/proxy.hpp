// Route 2, "/vantorel/proxy.php": one of the fixed upstream sources, from the
// response cache while fresh, else fetched; the last good answer when the
// source fails, 502 when it never answered, 400 for a refused query.
#pragma once

#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

void proxy(const Request& req, Response& res, Upstream& up);

}  // namespace vt
