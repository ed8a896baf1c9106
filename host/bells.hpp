// Route 3, "/vantorel/bells.php": the bell inventory from bells.json in the
// data folder, downloaded again from the maker's site when missing or older
// than the refresh age (one download at a time, however many ask); a stale
// file is answered when the download fails or takes longer than the stale
// wait. Where the file cannot be written, a good download is kept in memory
// and served as the file would be. 404 {"error":"not available"} without a
// copy at hand. In site mode the site is the inventory's source: the file the
// operator put in the data folder is served as it lies and nothing is
// downloaded; without it, 404 "bell tower inventory not built yet".
#pragma once

#include <string>

#include "answer.hpp"
#include "http_types.hpp"
#include "upstream.hpp"

namespace vt {

// Answers through `done`, at once or later on another thread; never waits on the network.
void bells(const Request& req, Upstream& up, Answer done);

// The same, waiting for the answer (tests).
void bells(const Request& req, Response& res, Upstream& up);

// Remove the temporary files an interrupted replacement of bells.json left in
// the data folder (a killed process). Only for the one instance that holds
// the port, at its start, when nothing else can be writing one.
void remove_bell_temporaries(const std::string& data_folder);

}  // namespace vt
