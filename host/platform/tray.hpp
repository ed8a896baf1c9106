// The notification-area icon: the program's own icon, a tooltip with the
// address and a menu with "Open Vantorel" and "Quit". Windows only; on
// Linux both calls do nothing.
#pragma once

#include <functional>
#include <string>

namespace vt {

struct TrayActions {
    std::function<void()> open;  // "Open Vantorel", a click or Enter on the icon
    std::function<void()> quit;  // "Quit", after the icon is gone
};

// Put the icon up from a thread of its own, which also runs the menu. The
// icon comes back when the notification area is made anew (Explorer
// restarted). A system without a notification area leaves the program as it
// was, without an icon.
void show_tray_icon(const std::string& tooltip, TrayActions actions);

// Take the icon down (before the process ends, so no dead icon stays).
void remove_tray_icon();

}  // namespace vt
