// Windows: the notification-area icon. A hidden top-level window (never
// shown, so no taskbar button) owns the icon and receives its messages;
// NOTIFYICON_VERSION_4 gives WM_CONTEXTMENU for the right button and the
// menu key, NIN_SELECT and NIN_KEYSELECT for a click and Enter. The menu is
// shown with TrackPopupMenuEx, which returns the chosen command.
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

#include "tray.hpp"
#include "wide_text.hpp"

namespace vt {

namespace {

constexpr UINT callback_message = WM_APP + 1;
constexpr UINT icon_id = 1;
constexpr UINT open_command = 1;
constexpr UINT quit_command = 2;
constexpr wchar_t window_class[] = L"Vantorel.NotificationIcon";

struct Tray {
    std::wstring tooltip;
    TrayActions actions;
    HICON icon = nullptr;
    UINT taskbar_created = 0;
    ULONGLONG last_open = 0;
};

// Written once by the tray thread before its window exists.
Tray tray;
std::atomic<HWND> tray_window{nullptr};

NOTIFYICONDATAW icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = icon_id;
    return data;
}

bool add_icon(HWND window) {
    NOTIFYICONDATAW data = icon_data(window);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = callback_message;
    data.hIcon = tray.icon;
    lstrcpynW(data.szTip, tray.tooltip.c_str(), ARRAYSIZE(data.szTip));
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    return true;
}

// A click and a double click both select: the second within the double-click
// time opens no second window.
void open_once() {
    ULONGLONG now = GetTickCount64();
    if (tray.last_open != 0 && now - tray.last_open < GetDoubleClickTime()) return;
    tray.last_open = now;
    if (tray.actions.open) tray.actions.open();
}

void quit() {
    remove_tray_icon();
    if (tray.actions.quit) tray.actions.quit();
}

void show_menu(HWND window, POINT at) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, open_command, L"&Open Vantorel");
    AppendMenuW(menu, MF_STRING, quit_command, L"&Quit");
    SetMenuDefaultItem(menu, open_command, FALSE);
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    SetForegroundWindow(window);
    UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu, align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON |
                                                               TPM_RETURNCMD | TPM_NONOTIFY,
                                                     at.x, at.y, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen == open_command) open_once();
    if (chosen == quit_command) quit();
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == callback_message) {
        switch (LOWORD(lparam)) {
        case WM_CONTEXTMENU:
            show_menu(window, {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
            break;
        case NIN_SELECT:
        case NIN_KEYSELECT:
            open_once();
            break;
        default:
            break;
        }
        return 0;
    }
    if (tray.taskbar_created != 0 && message == tray.taskbar_created) {
        add_icon(window);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void run_tray() {
    HINSTANCE self = GetModuleHandleW(nullptr);
    tray.icon = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    tray.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_procedure;
    cls.hInstance = self;
    cls.lpszClassName = window_class;
    if (!RegisterClassExW(&cls)) return;
    HWND window = CreateWindowExW(0, window_class, L"Vantorel", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, self,
                                  nullptr);
    if (!window) return;
    tray_window = window;
    // Without a notification area yet, the icon comes with its TaskbarCreated message.
    add_icon(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

void show_tray_icon(const std::string& tooltip, TrayActions actions) {
    tray.tooltip = widen(tooltip);
    tray.actions = std::move(actions);
    std::thread(run_tray).detach();
}

void remove_tray_icon() {
    HWND window = tray_window.exchange(nullptr);
    if (!window) return;
    NOTIFYICONDATAW data = icon_data(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace vt
