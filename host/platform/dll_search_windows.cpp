// The program's entry point on Windows. Before anything else runs (the C
// runtime, static constructors, main), DLLs that are not known DLLs are
// limited to the system folder, so that a DLL of the same name in the folder
// the program was started from (Downloads, say) is never loaded. The DLLs
// that are not known DLLs that the program itself calls (MSWSOCK, WINHTTP,
// and USER32 and SHELL32 for the icon) are delay-loaded, so the loader
// resolves none of them before this call.
//
// System DLLs load further DLLs of their own, some through their own
// delay-loads that search the program's folder whatever the search order
// says (Wine's WINHTTP and CRYPT32 do). Those are loaded here first, from
// the system folder by full search rule: a later load by name finds the one
// already loaded and never looks beside the program.
#include <windows.h>

extern "C" int WinMainCRTStartup();

namespace {

// What the program's system DLLs pull in: name resolution, TLS and its
// security packages, proxy detection, certificates, the icon and its menu
// (what a load trace of a plain and an HTTPS fetch under Wine shows, with
// and without a proxy, less the known DLLs, which always come from the
// system folder).
constexpr const wchar_t* pulled_in[] = {
    L"iphlpapi.dll", L"dnsapi.dll",   L"bcrypt.dll",  L"secur32.dll", L"crypt32.dll",  L"ncrypt.dll",
    L"userenv.dll",  L"version.dll",  L"dwmapi.dll",  L"uxtheme.dll", L"cryptbase.dll", L"mswsock.dll",
    L"winhttp.dll",  L"jsproxy.dll",  L"netapi32.dll", L"kerberos.dll", L"msv1_0.dll", L"schannel.dll",
    L"rsaenh.dll",
};

}  // namespace

extern "C" int vt_entry() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A DLL missing from this system is simply not there to be planted over.
    for (const wchar_t* name : pulled_in) LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}
