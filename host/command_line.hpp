// The program's command line. Without arguments it is the desktop program as
// compiled; `--site --listen ADDRESS:PORT --public-host NAME...` makes it the
// web site's own server (settings.hpp, Settings::site).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings.hpp"

namespace vt {

// Apply the arguments (the program name left out) to `settings`. Returns the
// message for the user when they are not understood; `settings` is then unchanged.
std::optional<std::string> apply_command_line(const std::vector<std::string>& args, Settings& settings);

// What the program says when the site's address cannot be listened on.
std::string site_listen_failed_message(const Settings& settings, const std::string& reason);

}  // namespace vt
