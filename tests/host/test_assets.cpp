// The asset tree map, and the tree embedded into the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets.hpp"
#include "fixture_tree.hpp"

namespace {

// Checks the map from paths to nodes in two ways: small trees, where folders must arise from file
// paths alone, and the tree embedded in the program, whose listings are compared with complete
// lists of names. Lookups start with a slash, have none at the end and respect case; a path that
// is not there gives a null node. A folder's children are bare names in sorted order, with a slash
// after each subfolder.
TEST(AssetTree, FoldersFollowFromFilePaths) {
    const auto& tree = vt::testing::fixture_tree();
    const vt::AssetNode* root = tree.find("/");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->folder);
    // The vectors are compared element by element, so a missing, extra or misplaced name fails.
    std::vector<std::string> want = {"data/", "embed/", "icon.png", "index.html", "js/", "lib/",
                                     "manifest.webmanifest", "style.css"};
    EXPECT_EQ(root->children, want);
    ASSERT_TRUE(tree.find("/js"));
    EXPECT_TRUE(tree.find("/js")->folder);
    ASSERT_TRUE(tree.find("/js/core.js"));
    EXPECT_EQ(tree.find("/js/core.js")->bytes, "var VT = {};\n");
    EXPECT_FALSE(tree.find("/js/"));  // callers look up without the trailing slash
    EXPECT_FALSE(tree.find("/nope"));
    EXPECT_FALSE(tree.find("/JS"));
}

// The input names only files, without a leading slash; "x/y/z.txt" alone must produce both /x and
// /x/y.
TEST(AssetTree, DeepFoldersAreListedInTheirParents) {
    std::string a = "a", b = "b";
    auto tree = vt::AssetTree::from_files({{"x/y/z.txt", a}, {"x/w.txt", b}});
    ASSERT_TRUE(tree.find("/x/y"));
    // Files and folders share one order: "w.txt" comes before "y/" by its letter, not by its kind.
    std::vector<std::string> x = {"w.txt", "y/"};
    EXPECT_EQ(tree.find("/x")->children, x);
    // Only direct children are listed, so nothing from inside x shows up at the root.
    std::vector<std::string> root = {"x/"};
    EXPECT_EQ(tree.find("/")->children, root);
}

TEST(EmbeddedTree, HoldsTheServedPagesAndLibraries) {
    const auto& tree = vt::AssetTree::embedded();
    for (const char* name : {"/index.html", "/style.css", "/js/core.js", "/lib/leaflet.js",
                             "/lib/globe-bundle.min.js", "/data/land-110m.json",
                             "/data/countries-110m.json"}) {
        const vt::AssetNode* node = tree.find(name);
        ASSERT_TRUE(node) << name;
        EXPECT_FALSE(node->folder) << name;
        EXPECT_FALSE(node->bytes.empty()) << name;
    }
    const vt::AssetNode* index = tree.find("/index.html");
    // The literal is 15 characters long and compared by case. The pointer needs no check of its
    // own, as the loop above has already asserted this path.
    EXPECT_EQ(index->bytes.substr(0, 15), "<!doctype html>");
    for (const char* folder : {"/js", "/lib", "/data"}) {
        ASSERT_TRUE(tree.find(folder)) << folder;
        EXPECT_TRUE(tree.find(folder)->folder) << folder;
        // These folders have no index page, so a lookup for one must fail.
        EXPECT_FALSE(tree.find(std::string(folder) + "/index.html")) << folder;
    }
}

TEST(EmbeddedTree, ServesExactlyThePublishedFiles) {
    // Every folder's entries: nothing missing, nothing stray (no hidden or generated leftovers).
    struct Folder {
        const char* path;
        std::vector<std::string> entries;
    };
    // A file added to or removed from the embedded tree needs the same change here, at its sorted
    // place. A new subfolder needs an entry in its parent's list and a row of its own, or its
    // contents go unchecked.
    const Folder folders[] = {
        {"/",
         {"bells.html", "data/", "download.html", "embed/", "feeds.html", "flat.html", "globe.html",
          "icon-192.png", "icon-512.png", "icon.svg", "index.html", "js/", "lib/",
          "manifest.webmanifest", "spectrum.html", "style.css", "time-bar.css"}},
        {"/data", {"countries-110m.json", "facilities.js", "feeds.js", "land-110m.json"}},
        {"/embed", {"vesselfinder.html"}},
        {"/js",
         {"azimuthal-equidistant.js", "bells.js", "clock.js", "core.js", "country-of.js", "cross-fade.js", "escape.js",
          "feeds.js", "find-box.js", "find-layers.js", "flat-gesture.js", "flat-reduced.js", "flat-view.js",
          "frame-store.js", "globe-markers.js", "globe-pictures.js", "globe-view.js", "icons.js", "kept-cache.js",
          "legends.js", "loop-video.js", "map-keys.js", "map-page.js", "modules.js", "my-location.js", "nav-row.js",
          "notice.js", "orbit-worker.js", "orbits.js", "pass-panel.js", "passes.js", "place-finder.js",
          "point-filters.js", "point-list.js", "share-link.js", "time-bar.js", "tool-row.js"}},
        {"/lib",
         {"globe-bundle.min.js", "leaflet.css", "leaflet.js", "satellite.min.js",
          "topojson-client.min.js"}},
    };
    const auto& tree = vt::AssetTree::embedded();
    for (const auto& f : folders) {
        const vt::AssetNode* node = tree.find(f.path);
        // A missing folder ends the test before its node is used, while a differing list is
        // reported and the remaining folders are still compared.
        ASSERT_TRUE(node && node->folder) << f.path;
        EXPECT_EQ(node->children, f.entries) << f.path;
    }
}

}  // namespace
