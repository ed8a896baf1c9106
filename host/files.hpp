// The file server over the asset tree: redirects of folders and index
// pages, folder listings, content types, byte ranges and HEAD.
#pragma once

#include <string_view>

#include "assets.hpp"
#include "http_types.hpp"

namespace vt {

// What the file server reads of a request whose prefix was already removed.
struct FileRequest {
    http::verb method = http::verb::get;
    std::string_view path;   // decoded path, begins with "/"
    std::string_view query;  // raw query, empty when absent
    std::string_view range;  // Range header value, empty when absent
    std::string_view if_range;       // If-Range value, empty when absent
    std::string_view if_none_match;  // If-None-Match value, empty when absent
    bool gzip = false;               // Accept-Encoding takes gzip
};

// Answer one request from the tree. Headers already on res (Cache-Control) stay.
void serve_file(const FileRequest& req, Response& res, const AssetTree& tree);

// The folder listing page for a folder node.
std::string folder_listing(const AssetNode& folder);

}  // namespace vt
