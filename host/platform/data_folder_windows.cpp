// The data folder on Windows: %LocalAppData%\Vantorel, or the relative
// folder Vantorel when the variable is empty.
#include "data_folder.hpp"
#include "wide_text.hpp"

namespace vt {

std::string data_folder(const Settings& settings) {
    if (!settings.data_folder.empty()) return settings.data_folder;
    std::string root = environment_value("LocalAppData");
    if (root.empty()) return "Vantorel";
    if (root.back() != '\\' && root.back() != '/') root.push_back('\\');
    return root + "Vantorel";
}

}  // namespace vt
