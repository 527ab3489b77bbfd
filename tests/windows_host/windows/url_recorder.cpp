// Stands in for the browser: the test registers it as the handler of https addresses, and it
// appends the address it was given to shell_open.log beside itself. A GUI program, so that
// the shell waits for it (until it is idle or gone) and the line is written once the
// program under test has its answer.

#include "record.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string line;
    for (int i = 1; arguments && i < count; ++i)
        line += (i > 1 ? "\t" : "") + utf8Of(arguments[i]);
    LocalFree(arguments);
    const std::wstring path = programFolder() + L"shell_open.log";
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    line += "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
