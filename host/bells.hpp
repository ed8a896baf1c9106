// Route 3, "/vantorel/bells.php": the bell inventory from bells.json in the
// data folder, downloaded again from the maker's site when missing or older
// than the refresh age; 404 {"error":"not available"} without a readable file.
#pragma once

#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

void bells(const Request& req, Response& res, Upstream& up);

}  // namespace vt
