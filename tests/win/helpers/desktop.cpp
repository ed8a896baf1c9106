// Test helper for Wine: plays the parts of the desktop that a program's
// windows meet, and writes what it saw, in UTF-8 lines, to a record file.
//
//   VT_DESKTOP=tray VT_DESKTOP_ARG=ACTION    the notification area
//   VT_DESKTOP=dialog VT_DESKTOP_ARG=TITLE   the user who reads a message box
//   VT_DESKTOP=window                        one window, then the end
//
// with the record file in VT_DESKTOP_RECORD.
//
// tray: owns a window of the notification area's class, Shell_TrayWnd, so
// Shell_NotifyIconW of the program reaches it by WM_COPYDATA (in the
// layout of Wine's shell32: window, id, flags, callback message, tooltip,
// ...), and announces itself with the TaskbarCreated message as Explorer
// does. Once an icon is added it sends the icon's own callback messages,
// as the notification area does for NOTIFYICON_VERSION_4: ACTION "select"
// is a click (NIN_SELECT); "open" and "quit" are a right click
// (WM_CONTEXTMENU), then the menu's access key typed into the menu window
// that the program shows ('o' or 'q'); "watch" sends nothing. It ends once
// the icon is deleted, or after the click or key and a short pause.
//
// dialog: waits for a message box with the title, records its text and
// presses OK.
//
// window: makes one window and ends, so that Wine brings its desktop up
// before the programs under test make windows at the same moment.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

FILE* record = nullptr;

std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void note(const std::string& line) {
    std::fprintf(record, "%s\n", line.c_str());
    std::fflush(record);
}

// Wine's platform-independent NOTIFYICONDATA as its shell32 sends it.
struct NotifyData {
    LONG window;
    UINT id;
    UINT flags;
    UINT callback_message;
    WCHAR tip[128];
    DWORD state, state_mask;
    WCHAR info[256];
    UINT version;
    WCHAR info_title[64];
    DWORD info_flags;
    GUID guid;
    UINT width, height, planes, bpp;
};

struct Icon {
    HWND owner = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    bool added = false, deleted = false;
};
Icon icon;

LRESULT CALLBACK tray_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (!copy || copy->cbData < sizeof(NotifyData)) return FALSE;
    const auto* data = static_cast<const NotifyData*>(copy->lpData);
    std::wstring tip(data->tip, wcsnlen(data->tip, 128));
    switch (copy->dwData) {
    case NIM_ADD:
        icon.owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(data->window));
        icon.id = data->id;
        icon.callback_message = data->callback_message;
        icon.added = true;
        note("add\tid " + std::to_string(data->id) + "\tmessage " + std::string(data->callback_message ? "set" : "none") +
             "\ticon " + (data->flags & NIF_ICON && data->width > 0 ? std::to_string(data->width) + "x" +
                                                                          std::to_string(data->height)
                                                                    : std::string("none")) +
             "\ttip " + (data->flags & NIF_TIP ? utf8(tip) : std::string("none")));
        return TRUE;
    case NIM_SETVERSION:
        note("version\t" + std::to_string(data->version));
        return TRUE;
    case NIM_MODIFY:
        note("modify\tid " + std::to_string(data->id));
        return TRUE;
    case NIM_DELETE:
        icon.deleted = true;
        note("delete\tid " + std::to_string(data->id));
        return TRUE;
    default:
        return FALSE;
    }
}

// Run this thread's messages for a while, or until the test holds.
template <typename Done>
bool pump_until(Done done, DWORD limit_ms) {
    ULONGLONG until = GetTickCount64() + limit_ms;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

// The popup menu window (class #32768) that the owner's process shows.
HWND menu_of(HWND owner) {
    struct Search {
        DWORD process;
        HWND found;
    } search{0, nullptr};
    GetWindowThreadProcessId(owner, &search.process);
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t cls[16] = {};
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            if (process == s->process && GetClassNameW(w, cls, 16) && std::wcscmp(cls, L"#32768") == 0 &&
                IsWindowVisible(w)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int tray(const std::wstring& action) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = tray_procedure;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"Shell_TrayWnd";
    if (!RegisterClassW(&cls)) return 10;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  cls.hInstance, nullptr);
    if (!window) return 11;
    note("ready");
    // A program that started before the notification area adds its icon now.
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    if (!pump_until([] { return icon.added; }, 90000)) return note("no icon was added"), 12;
    // Let the version message follow the add.
    pump_until([] { return false; }, 300);
    const WPARAM anchor = MAKEWPARAM(100, 100);
    if (action == L"watch") {
        if (!pump_until([] { return icon.deleted; }, 90000)) return note("the icon stayed"), 14;
    } else if (action == L"select") {
        PostMessageW(icon.owner, icon.callback_message, anchor, MAKELPARAM(NIN_SELECT, icon.id));
        note("clicked");
    } else {
        PostMessageW(icon.owner, icon.callback_message, anchor, MAKELPARAM(WM_CONTEXTMENU, icon.id));
        HWND menu = nullptr;
        if (!pump_until([&] { return (menu = menu_of(icon.owner)) != nullptr; }, 30000))
            return note("no menu was shown"), 13;
        note("menu shown");
        PostMessageW(menu, WM_CHAR, action == L"quit" ? L'q' : L'o', 0);
    }
    if (action == L"quit") {
        if (!pump_until([] { return icon.deleted; }, 30000)) return note("the icon stayed"), 14;
    } else if (action != L"watch") {
        pump_until([] { return icon.deleted; }, 1000);
    }
    note("done");
    return 0;
}

// The text of a message box: its static control with text.
std::wstring box_text(HWND box) {
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[16] = {}, value[1024] = {};
            if (GetClassNameW(w, cls, 16) && _wcsicmp(cls, L"Static") == 0 && GetWindowTextW(w, value, 1024) > 0) {
                *reinterpret_cast<std::wstring*>(p) = value;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

int dialog(const std::wstring& title) {
    HWND box = nullptr;
    if (!pump_until([&] { return (box = FindWindowW(L"#32770", title.c_str())) != nullptr; }, 90000))
        return note("no message box"), 20;
    note("text\t" + utf8(box_text(box)));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

int window() {
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!w) return note("no window"), 30;
    DestroyWindow(w);
    note("window");
    return 0;
}

std::wstring env(const wchar_t* name) {
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(name, value, 32768);
    return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

}  // namespace

int wmain() {
    const std::wstring mode = env(L"VT_DESKTOP"), arg = env(L"VT_DESKTOP_ARG"), file = env(L"VT_DESKTOP_RECORD");
    if (file.empty()) return 1;
    record = _wfopen(file.c_str(), L"wb");
    if (!record) return 2;
    int status = mode == L"tray" ? tray(arg) : mode == L"dialog" ? dialog(arg) : mode == L"window" ? window() : 3;
    std::fclose(record);
    return status;
}
