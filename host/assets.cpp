// Building the asset tree map from the generated table of embedded files.
#include "assets.hpp"

#include <algorithm>

#include "assets_table.hpp"

namespace vt {

// Moves the nodes into a map with a transparent comparator, so that find can look up a string_view
// without building a string. The nodes hold views, not copies, of content, tags and gzip forms, so
// the memory behind them must outlive the tree.
AssetTree::AssetTree(std::map<std::string, AssetNode> nodes) {
    for (auto& [name, node] : nodes) nodes_.emplace(name, std::move(node));
}

const AssetNode* AssetTree::find(std::string_view clean) const {
    // One leading slash is dropped, so "/" becomes "", the root's key.
    if (!clean.empty() && clean.front() == '/') clean.remove_prefix(1);
    auto it = nodes_.find(clean);
    return it == nodes_.end() ? nullptr : &it->second;
}

AssetTree AssetTree::from_files(const std::vector<std::pair<std::string, std::string_view>>& files,
                                const std::vector<std::string_view>& etags,
                                const std::vector<std::string_view>& gzips) {
    std::map<std::string, AssetNode> nodes;
    // The root exists even when the file list is empty.
    nodes[""].folder = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, bytes] = files[i];
        AssetNode& file = nodes[name];
        file.folder = false;
        file.bytes = bytes;
        if (i < etags.size()) file.etag = etags[i];
        if (i < gzips.size()) file.gzip = gzips[i];
        // Register the file in its folder, and each new folder in its parent.
        std::string path = name;
        bool is_folder = false;
        // Climbs from the file to the root, one folder a turn: "js/lib/a.js" puts "a.js" in
        // "js/lib", then "lib/" in "js", then "js/" in the root.
        for (;;) {
            auto slash = path.rfind('/');
            std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
            std::string entry = slash == std::string::npos ? path : path.substr(slash + 1);
            if (is_folder) entry += "/";
            AssetNode& dir = nodes[parent];
            dir.folder = true;
            bool known = std::find(dir.children.begin(), dir.children.end(), entry) !=
                         dir.children.end();
            if (!known) dir.children.push_back(entry);
            // An entry already listed means an earlier file registered the folders above it, so
            // the climb can stop; the root has no parent to enter.
            if (known || parent.empty()) break;
            path = parent;
            is_folder = true;
        }
    }
    // Sort entries by name, a folder's slash left out of the comparison.
    auto bare = [](const std::string& e) {
        // With the slash compared, "js-x" would sort before "js/", since '-' is below '/'; without
        // it "js" comes first.
        return std::string_view(e).substr(0, e.size() - (!e.empty() && e.back() == '/'));
    };
    for (auto& [name, node] : nodes)
        std::sort(node.children.begin(), node.children.end(),
                  [&](const std::string& a, const std::string& b) { return bare(a) < bare(b); });
    return AssetTree(std::move(nodes));
}

const AssetTree& AssetTree::embedded() {
    // A local static is initialised once even when threads race to the first call, and the tree is
    // const afterwards, so readers need no lock.
    static const AssetTree tree = [] {
        std::size_t count = 0;
        const EmbeddedFile* table = embedded_files(count);
        std::vector<std::pair<std::string, std::string_view>> files;
        std::vector<std::string_view> etags, gzips;
        files.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto size = static_cast<std::size_t>(table[i].end - table[i].begin);
            files.emplace_back(table[i].name,
                               std::string_view(reinterpret_cast<const char*>(table[i].begin), size));
            etags.emplace_back(table[i].etag);
            // Each file adds one element to every list, even with an empty gzip form, because
            // from_files pairs them by index.
            gzips.emplace_back(reinterpret_cast<const char*>(table[i].gz_begin),
                               static_cast<std::size_t>(table[i].gz_end - table[i].gz_begin));
        }
        return from_files(files, etags, gzips);
    }();
    return tree;
}

}  // namespace vt
