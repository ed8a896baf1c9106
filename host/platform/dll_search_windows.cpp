// The program's entry point on Windows. Before anything else runs (the C
// runtime, static constructors, main), DLLs that are not known DLLs are
// limited to the system folder, so that a DLL of the same name in the folder
// the program was started from (Downloads, say) is never loaded. The DLLs
// that are not known DLLs (MSWSOCK, WINHTTP) are delay-loaded, so the
// loader resolves none of them before this call.
#include <windows.h>

extern "C" int WinMainCRTStartup();

extern "C" int vt_entry() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}
