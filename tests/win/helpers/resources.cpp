// Test helper for Wine: reads the resources of the program that
// VT_RESOURCES_OF names the way Explorer does (the version API, the icon
// group and its images, the manifest) and writes them as lines of
// "key<TAB>value" in UTF-8 to the file that VT_RESOURCES_OUT names.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The first call only measures, the second fills. With length -1 the count includes the
// terminating null, so the last character is dropped again: "ab" gives n = 3 and a string of 2. A
// failed conversion gives an empty string.
std::string utf8(const wchar_t* text, int length = -1) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    if (length == -1 && !out.empty()) out.pop_back();
    return out;
}

// On success n leaves out the null; for a value too long it is the size needed, hence the upper
// check. Unset, empty and too long all come back empty, which wmain treats as missing.
std::wstring env(const wchar_t* name) {
    wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(name, value, 32768);
    return n > 0 && n < 32768 ? std::wstring(value, n) : std::wstring();
}

#pragma pack(push, 2)
// Packed to 2 bytes an entry takes 14 bytes, with id at offset 12. With default packing the size
// would round up to 16 and the second entry would be read 2 bytes late.
struct GroupEntry {  // one image of an icon group, as resource compilers write it
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

void version(const std::wstring& exe, std::string& out) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    if (size == 0) return;
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) return;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
        // Each DWORD holds two parts, high word first: 0x00010002 and 0x00030004 give 1.2.3.4.
        out += "fixed\t" + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
               std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) +
               "." + std::to_string(LOWORD(fixed->dwFileVersionLS)) + "\n";
    }
    for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"CompanyName",
                                L"FileDescription", L"LegalCopyright", L"OriginalFilename"}) {
        // Only the string table under this one language and code page key is read; a name missing
        // there gets no line.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        if (VerQueryValueW(block.data(), query.c_str(), &value, &length) && length > 0)
            out += utf8(name) + "\t" + utf8(static_cast<wchar_t*>(value)) + "\n";
    }
}

void icons_and_manifest(HMODULE image, std::string& out) {
    if (HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))) {
        auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(image, group)));
        // The count stands at offset 4 of a 6-byte header, with the entries right behind it. A
        // null dir gives count 0, so the loop never touches entries.
        WORD count = dir ? *reinterpret_cast<const WORD*>(dir + 4) : 0;
        auto* entries = reinterpret_cast<const GroupEntry*>(dir + 6);
        for (WORD i = 0; i < count; ++i) {
            HRSRC icon = FindResourceW(image, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
            DWORD bytes = icon ? SizeofResource(image, icon) : 0;
            auto* data = icon ? static_cast<const BYTE*>(LockResource(LoadResource(image, icon))) : nullptr;
            // RT_GROUP_ICON is 14, RT_ICON 3, RT_MANIFEST 24.
            bool png = data && bytes >= 8 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
            // The width byte cannot hold 256, so 0 stands for it: a PNG of 1000 bytes with width 0
            // gives "256 1000 png". An image that is not found is listed with 0 bytes and "other".
            out += "icon\t" + std::to_string(entries[i].width ? entries[i].width : 256) + " " +
                   std::to_string(bytes) + (png ? " png" : " other") + "\n";
        }
    }
    if (HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        auto* text = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
        // The text has no terminator to rely on, so its size bounds it. The size goes first
        // because the text may run over several lines.
        if (text) out += "manifest\t" + std::to_string(SizeofResource(image, manifest)) + "\n" +
                         std::string(text, SizeofResource(image, manifest)) + "\n";
    }
}

}  // namespace

int wmain() {
    std::wstring exe = env(L"VT_RESOURCES_OF"), record = env(L"VT_RESOURCES_OUT");
    if (exe.empty() || record.empty()) return 1;
    std::string out;
    version(exe, out);
    // Mapped as data, the program's code does not run and its imports are not loaded.
    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image) return 2;
    icons_and_manifest(image, out);
    FreeLibrary(image);
    // Binary mode keeps each "\n" a single byte, so the manifest text is written unchanged.
    FILE* f = _wfopen(record.c_str(), L"wb");
    if (!f) return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}
