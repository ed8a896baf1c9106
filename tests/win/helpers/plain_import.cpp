// Test helper for Wine: a program that imports mswsock.dll the ordinary way,
// by name in its import table. It shows that the loader of the test's Wine
// does take a DLL planted beside the program, which the program under test
// must not do.
#include <winsock2.h>
#include <mswsock.h>

int wmain() {
    // A reference, so that the import stays in the table.
    volatile auto accept = &AcceptEx;
    return accept ? 0 : 1;
}
