// Prints what a program's resources say, as the shell reads them: the version block, the
// sizes of icon 101 and the manifest. Usage: resource_probe <program>

#include "record.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void print(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

#pragma pack(push, 2)
// Two-byte packing makes the entry 14 bytes long, with bytesInResource at offset 8 and id at 12.
// Default packing would pad it to 16, and each entry after the first would be read from the wrong
// place.
struct IconDirectoryEntry
{
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
struct IconDirectory
{
    WORD reserved;
    WORD type;
    WORD count;
    // Declared with one element, but count says how many follow in the resource.
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

void printVersionBlock(const wchar_t *program)
{
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &unused);
    std::vector<BYTE> block(size);
    // A size of zero means there is no version block, and the second call is then skipped.
    if (!size || !GetFileVersionInfoW(program, 0, size, block.data())) {
        print("version none");
        return;
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed) {
        // Each DWORD holds two 16-bit numbers, high half first: 0x00010002 and 0x00030004 print as
        // 1.2.3.4.
        print("FileVersionNumbers=" + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "."
            + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." + std::to_string(HIWORD(fixed->dwFileVersionLS))
            + "." + std::to_string(LOWORD(fixed->dwFileVersionLS)));
    }
    for (const wchar_t *name : { L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
             L"OriginalFilename", L"ProductName", L"ProductVersion" }) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t *value = nullptr;
        // A string the block lacks prints no line at all.
        if (VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void **>(&value), &length))
            print(utf8Of(name) + "=" + utf8Of(value));
    }
}

void printIconAndManifest(const wchar_t *program)
{
    // Mapped as data only, so none of the program's code runs.
    const HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        print("module none");
        return;
    }
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON)) {
        const auto *directory = static_cast<const IconDirectory *>(LockResource(LoadResource(module, found)));
        for (WORD i = 0; i < directory->count; ++i) {
            const IconDirectoryEntry &entry = directory->entries[i];
            // A side is stored in one byte, so 256 is written as 0.
            print("icon " + std::to_string(entry.width ? entry.width : 256) + "x"
                + std::to_string(entry.height ? entry.height : 256) + " bits=" + std::to_string(entry.bitCount));
        }
    }
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const char *text = static_cast<const char *>(LockResource(LoadResource(module, found)));
        // Resource data has no guaranteed terminator; its size sets the end.
        std::string manifest(text, SizeofResource(module, found));
        // Line breaks become spaces to keep the manifest on one output line.
        for (char &c : manifest) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        print("manifest " + manifest);
    }
    FreeLibrary(module);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Exit code 2 reports wrong usage; a program without resources still gives 0.
    if (argc != 2)
        return 2;
    printVersionBlock(argv[1]);
    printIconAndManifest(argv[1]);
    return 0;
}
