// The data folder on Linux.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "data_folder.hpp"

namespace vt {
namespace {

std::string env(const char* name) {
    // An unset variable and an empty one look the same to callers, which skip both.
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string home() {
    std::string h = env("HOME");
    if (!h.empty()) return h;
    // Without HOME, the user database supplies the folder; the returned string is a copy of its
    // entry.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string join(const std::string& base, const char* name) {
    if (base.empty()) return name;
    // Both "/data" and "/data/" give "/data/Vantorel".
    return base.back() == '/' ? base + name : base + "/" + name;
}

}  // namespace

std::string data_folder(const Settings& settings) {
    if (!settings.data_folder.empty()) return settings.data_folder;
    if (std::string v = env("LocalAppData"); !v.empty()) return join(v, "Vantorel");
    if (std::string v = env("XDG_DATA_HOME"); !v.empty()) return join(v, "Vantorel");
    if (std::string h = home(); !h.empty()) return join(h, ".local/share/Vantorel");
    // With no home either, the folder is relative to the working directory.
    return "Vantorel";
}

}  // namespace vt
