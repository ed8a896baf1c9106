// Test helper for Wine: a DLL planted beside a program under the name of a
// system DLL (mswsock.dll, winhttp.dll). If it is ever loaded it leaves a
// mark: a file named after itself with ".ran" added, in its own folder.
#include <winsock2.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    lstrcatW(path, L".ran");
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return TRUE;
}

// The names a program importing mswsock.dll asks for, so that such a
// program loads this file without complaint.
extern "C" __declspec(dllexport) BOOL WINAPI AcceptEx(SOCKET, SOCKET, PVOID, DWORD, DWORD, DWORD, LPDWORD,
                                                      LPOVERLAPPED) {
    return FALSE;
}
extern "C" __declspec(dllexport) VOID WINAPI GetAcceptExSockaddrs(PVOID, DWORD, DWORD, DWORD, sockaddr**, LPINT,
                                                                  sockaddr**, LPINT) {}
