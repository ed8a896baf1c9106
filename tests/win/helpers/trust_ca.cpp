// Test helper for Wine: adds the certificate in the DER file that
// VT_TRUST_CA_FILE names to the machine's trusted root certificates of the
// prefix, as an administrator would install a company CA.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <vector>

int wmain() {
    wchar_t path[32768];
    DWORD n = GetEnvironmentVariableW(L"VT_TRUST_CA_FILE", path, 32768);
    if (n == 0 || n >= 32768) return 1;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return 2;
    std::vector<BYTE> der;
    for (int c; (c = std::fgetc(f)) != EOF;) der.push_back(static_cast<BYTE>(c));
    std::fclose(f);
    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!root) return 3;
    BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(root, 0);
    return added ? 0 : 4;
}
