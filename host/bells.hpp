// Route 3, "/vantorel/bells.php": the bell inventory from bells.json in the
// data folder, downloaded again from the maker's site when missing or older
// than the refresh age (one download at a time, however many ask); a stale
// file is answered when the download fails or takes longer than the stale
// wait. 404 {"error":"not available"} without a readable file.
#pragma once

#include "answer.hpp"
#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

// Answers through `done`, at once or later on another thread; never waits on the network.
void bells(const Request& req, Upstream& up, Answer done);

// The same, waiting for the answer (tests).
void bells(const Request& req, Response& res, Upstream& up);

}  // namespace vt
