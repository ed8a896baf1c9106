// Contents of the fixture tree.
#include "fixture_tree.hpp"

#include <map>
#include <stdexcept>

namespace vt::testing {

namespace {

// Holds a fixed set of small files in one static map, from which both the served tree and the
// expected bytes come, so the two cannot drift apart.
const std::map<std::string, std::string>& contents() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> f;
        f["index.html"] = "<!doctype html>\n<title>home</title>\n";
        std::string style;
        for (int i = 0; i < 10; ++i) style += "0123456789";
        // Ten rounds of ten digits: the byte at offset 37 is '7', so a slice shows where it was
        // cut.
        f["style.css"] = style;
        f["manifest.webmanifest"] = "{\n  \"name\": \"Vantorel\",\n  \"start_url\": \"./\"\n}\n";
        // The explicit length keeps the zero bytes, at which a plain literal would end.
        f["icon.png"] = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        f["js/core.js"] = "var VT = {};\n";
        f["js/globe-view.js"] = "VT.view = {};\n";
        f["data/land-110m.json"] = "{\"type\":\"Topology\"}";
        f["embed/vesselfinder.html"] = "<!doctype html>\n<title>ships</title>\n";
        f["lib/a&b <x>.js"] = "// odd name\n";
        f["lib/leaflet.js"] = "var L = {};\n";
        return f;
    }();
    return files;
}

}  // namespace

const AssetTree& fixture_tree() {
    static const AssetTree tree = [] {
        std::vector<std::pair<std::string, std::string_view>> files;
        // The views point into the static map, which is never changed and outlives the tree.
        for (const auto& [name, bytes] : contents()) files.emplace_back(name, bytes);
        return AssetTree::from_files(files);
    }();
    return tree;
}

std::string fixture_file(const std::string& name) {
    auto it = contents().find(name);
    if (it == contents().end()) throw std::out_of_range(name);
    return it->second;
}

}  // namespace vt::testing
