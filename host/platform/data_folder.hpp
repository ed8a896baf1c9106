// The data folder: holds the bell cache file and the app window's browser profile.
#pragma once

#include <string>

#include "../settings.hpp"

namespace vt {

// settings.data_folder when set; otherwise the platform's rule. Windows:
// %LocalAppData%\Vantorel. Linux: $LocalAppData/Vantorel when that is set,
// else $XDG_DATA_HOME/Vantorel, else ~/.local/share/Vantorel.
std::string data_folder(const Settings& settings);

}  // namespace vt
