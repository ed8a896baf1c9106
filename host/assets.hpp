// The read-only asset tree compiled into the program, looked up by clean
// path. Built once on first use; read from any thread without a lock.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct AssetNode {
    bool folder = false;
    std::string_view bytes;             // file content; empty for folders
    std::string_view etag;              // strong entity tag (quoted); empty when none
    std::string_view gzip;              // the content's gzip form; empty when none
    std::vector<std::string> children;  // folder entries, sorted; folders end in "/"
};

class AssetTree {
public:
    // Map from relative paths without leading slash ("" is the root folder,
    // "js" a folder, "js/core.js" a file).
    explicit AssetTree(std::map<std::string, AssetNode> nodes);

    // Node at a clean path without a trailing slash ("/" is the root); null when absent.
    const AssetNode* find(std::string_view clean) const;

    // The tree built into the program.
    static const AssetTree& embedded();

    // A tree from (relative path, content) pairs and, when given, each file's
    // entity tag and gzip form in the same order; folders follow from the paths.
    static AssetTree from_files(const std::vector<std::pair<std::string, std::string_view>>& files,
                                const std::vector<std::string_view>& etags = {},
                                const std::vector<std::string_view>& gzips = {});

private:
    std::map<std::string, AssetNode, std::less<>> nodes_;
};

}  // namespace vt
