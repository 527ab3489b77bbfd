// Starts quillfen.exe from the same folder with an exact command line and returns its exit
// code. Usage: run_with_command_line <tail>, where <tail> is the UTF-16 text after the program
// name as hexadecimal units (four digits each), so that the test can pass any unit at all,
// unpaired surrogates included.

#include "record.h"

#include <shellapi.h>

#include <string>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 100;
    const std::wstring hex = argv[1];
    std::wstring tail;
    for (std::size_t i = 0; i + 3 < hex.size(); i += 4)
        tail.push_back(wchar_t(std::stoul(hex.substr(i, 4), nullptr, 16)));
    const std::wstring program = programFolder() + L"quillfen.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + tail;

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(
            program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 101;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 102;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}
