// A small asset tree for the loopback tests, shaped like www/.
#pragma once

#include <string>

#include "assets.hpp"

namespace vt::testing {

// index.html, style.css (exactly 100 bytes), manifest.webmanifest, icon.png,
// js/core.js, js/globe-view.js, data/land-110m.json, embed/vesselfinder.html,
// lib/a&b <x>.js (a name that needs escaping), lib/leaflet.js.
const AssetTree& fixture_tree();

// The content of a file of the fixture tree, by relative path.
std::string fixture_file(const std::string& name);

}  // namespace vt::testing
