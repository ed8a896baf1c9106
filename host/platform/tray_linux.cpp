// Linux: the program has no notification-area icon.
#include "tray.hpp"

namespace vt {

void show_tray_icon(const std::string&, TrayActions) {}
void remove_tray_icon() {}

}  // namespace vt
